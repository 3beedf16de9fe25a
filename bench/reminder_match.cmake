add_cashier_bench(reminder_match SOURCES ${CMAKE_CURRENT_LIST_DIR}/reminder_match.cpp LIBS Cashier::reminders cashier_test_support)
