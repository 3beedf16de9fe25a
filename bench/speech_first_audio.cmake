# Helpers run as processes of their own: bench.sh runs only bin/bench_*.
add_executable(cashier_speech_probe ${CMAKE_CURRENT_LIST_DIR}/speech_probe.cpp)
target_link_libraries(cashier_speech_probe PRIVATE Cashier::platform)
add_executable(cashier_espeak_direct ${CMAKE_CURRENT_LIST_DIR}/espeak_direct.cpp)
target_link_libraries(cashier_espeak_direct PRIVATE PkgConfig::ESPEAKNG)
set_target_properties(cashier_speech_probe cashier_espeak_direct PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
add_cashier_bench(speech_first_audio SOURCES ${CMAKE_CURRENT_LIST_DIR}/speech_first_audio.cpp LIBS Cashier::speech cashier_test_support)
add_dependencies(bench_speech_first_audio cashier_speech_probe cashier_espeak_direct)
