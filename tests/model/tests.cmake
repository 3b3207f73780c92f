file(GLOB model_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
if(model_test_sources)
  commpare_test(test_model ${model_test_sources})
endif()
