add_cashier_bench(zel_orders SOURCES ${CMAKE_CURRENT_LIST_DIR}/zel_orders.cpp LIBS Cashier::groupbuy cashier_test_support Qt6::Network)
