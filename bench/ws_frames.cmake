add_cashier_bench(ws_frames SOURCES ${CMAKE_CURRENT_LIST_DIR}/ws_frames.cpp LIBS Cashier::push Qt6::WebSockets)
