add_cashier_bench(receipts SOURCES ${CMAKE_CURRENT_LIST_DIR}/receipts.cpp LIBS Cashier::printing Qt6::Gui)
