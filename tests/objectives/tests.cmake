file(GLOB objectives_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
if(objectives_test_sources)
  commpare_test(test_objectives ${objectives_test_sources})
endif()
