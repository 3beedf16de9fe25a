add_cashier_bench(payment_detail SOURCES ${CMAKE_CURRENT_LIST_DIR}/payment_detail.cpp LIBS Cashier::core cashier_uiplugin Qt6::Quick Qt6::Qml Qt6::QuickControls2)
