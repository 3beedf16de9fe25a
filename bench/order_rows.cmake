add_cashier_bench(order_rows SOURCES ${CMAKE_CURRENT_LIST_DIR}/order_rows.cpp ${CMAKE_CURRENT_LIST_DIR}/PageBench.cpp LIBS Cashier::core cashier_uiplugin Qt6::Quick Qt6::Qml Qt6::QuickControls2)
