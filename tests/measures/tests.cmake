file(GLOB measures_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
if(measures_test_sources)
  commpare_test(test_measures ${measures_test_sources})
endif()
