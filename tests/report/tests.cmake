file(GLOB report_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
if(report_test_sources)
  commpare_test(test_report ${report_test_sources})
endif()
