add_cashier_bench(terminal_order SOURCES ${CMAKE_CURRENT_LIST_DIR}/terminal_order.cpp LIBS cashier_page_bench Cashier::core cashier_uiplugin Qt6::Quick Qt6::Qml Qt6::QuickControls2)
