file(GLOB driver_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
if(driver_test_sources)
  commpare_test(test_driver ${driver_test_sources})
endif()
