add_cashier_bench(voice_cloud SOURCES ${CMAKE_CURRENT_LIST_DIR}/voice_cloud.cpp LIBS Cashier::voice cashier_test_support
   )
