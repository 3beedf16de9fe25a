# F5 on the cashier page to the worker's ready line, on the voice fixture's real command controller,
# the worker program over the fake speech library and a private PulseAudio microphone.
add_shell_page_bench(manual_command LIBS Cashier::voice)
if(TARGET bench_manual_command)
    target_compile_definitions(bench_manual_command PRIVATE
        FAKE_SHERPA_LIBRARY="$<TARGET_FILE:fake_sherpa_c_api>"
        VOICE_WORKER_PROGRAM="$<TARGET_FILE:rorod_sherpa_voice_worker>")
    add_dependencies(bench_manual_command fake_sherpa_c_api rorod_sherpa_voice_worker)
endif()
