# libFuzzer programs over the readers of outside text (clang only: libFuzzer comes with it, in
# Debian's libclang-rt-14-dev). The readers' sources are compiled into each program, so that they
# carry the coverage instrumentation the fuzzer steers by. Not benchmarks: bench.sh runs bin/bench_*.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    function(add_cashier_fuzzer name)
        add_executable(fuzz_${name} ${CMAKE_CURRENT_LIST_DIR}/fuzz_${name}.cpp ${ARGN})
        target_include_directories(fuzz_${name} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests/support")
        target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_libraries(fuzz_${name} PRIVATE Qt6::Core)
        set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
    endfunction()
    add_cashier_fuzzer(order_notify "${PROJECT_SOURCE_DIR}/src/core/JsonRead.cpp" "${PROJECT_SOURCE_DIR}/src/core/Money.cpp"
        "${PROJECT_SOURCE_DIR}/src/push/OrderNotifyParser.cpp" "${PROJECT_SOURCE_DIR}/src/push/PayloadReaders.cpp")
    add_cashier_fuzzer(print_script "${PROJECT_SOURCE_DIR}/src/printing/PrintScript.cpp")
endif()
