add_cashier_bench(zel_signing SOURCES ${CMAKE_CURRENT_LIST_DIR}/zel_signing.cpp LIBS Cashier::groupbuy cashier_test_support)
