add_cashier_bench(worker_tick SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker_tick.cpp LIBS Cashier::voiceworker cashier_test_support)
target_compile_definitions(bench_worker_tick PRIVATE FAKE_SHERPA_LIBRARY="$<TARGET_FILE:fake_sherpa_c_api>")
add_dependencies(bench_worker_tick fake_sherpa_c_api)
