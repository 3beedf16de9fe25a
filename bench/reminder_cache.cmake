add_cashier_bench(reminder_cache SOURCES ${CMAKE_CURRENT_LIST_DIR}/reminder_cache.cpp LIBS Cashier::reminders)
