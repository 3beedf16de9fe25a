add_cashier_bench(log_redaction SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_redaction.cpp LIBS Cashier::core)
