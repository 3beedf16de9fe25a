add_cashier_bench(notify_latency SOURCES ${CMAKE_CURRENT_LIST_DIR}/notify_latency.cpp LIBS cashier_app cashier_test_support Qt6::WebSockets)
