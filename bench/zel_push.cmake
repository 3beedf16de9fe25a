add_cashier_bench(zel_push SOURCES ${CMAKE_CURRENT_LIST_DIR}/zel_push.cpp LIBS cashier_app cashier_test_support)
