add_cashier_bench(zel_rows SOURCES ${CMAKE_CURRENT_LIST_DIR}/zel_rows.cpp LIBS Cashier::groupbuy Cashier::core cashier_uiplugin Qt6::Quick Qt6::Qml Qt6::QuickControls2)
