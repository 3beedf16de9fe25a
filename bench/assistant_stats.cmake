add_cashier_bench(assistant_stats SOURCES ${CMAKE_CURRENT_LIST_DIR}/assistant_stats.cpp LIBS Cashier::voice cashier_test_support Qt6::Network)
