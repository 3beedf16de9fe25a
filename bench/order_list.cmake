add_cashier_bench(order_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/order_list.cpp LIBS Cashier::orders cashier_test_support Qt6::Network)
