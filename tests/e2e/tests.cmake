file(GLOB e2e_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
if(e2e_test_sources)
  commpare_test(test_e2e ${e2e_test_sources})
endif()
