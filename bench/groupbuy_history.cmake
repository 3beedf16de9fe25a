add_cashier_bench(groupbuy_history SOURCES ${CMAKE_CURRENT_LIST_DIR}/groupbuy_history.cpp LIBS Cashier::groupbuy cashier_test_support Qt6::Network)
