add_cashier_bench(speech_first_audio SOURCES ${CMAKE_CURRENT_LIST_DIR}/speech_first_audio.cpp LIBS Cashier::speech cashier_test_support)
