file(GLOB archive_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
if(archive_test_sources)
  commpare_test(test_archive ${archive_test_sources})
endif()
