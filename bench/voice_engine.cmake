add_cashier_bench(voice_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/voice_engine.cpp LIBS Cashier::voice cashier_test_support)
target_compile_definitions(bench_voice_engine PRIVATE
    FAKE_SHERPA_LIBRARY="$<TARGET_FILE:fake_sherpa_c_api>"
    VOICE_WORKER_PROGRAM="$<TARGET_FILE:rorod_sherpa_voice_worker>")
add_dependencies(bench_voice_engine fake_sherpa_c_api rorod_sherpa_voice_worker)
