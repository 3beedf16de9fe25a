# libFuzzer target of the WebSocket frame reader; clang only (configure a build folder with
# CXX=clang++), never run by ctest: build/bin/fuzz_ws_frames -max_total_time=60
if(CMAKE_CXX_COMPILER_ID MATCHES Clang)
    add_executable(fuzz_ws_frames ${CMAKE_CURRENT_LIST_DIR}/fuzz_ws_frames.cpp
        ${PROJECT_SOURCE_DIR}/src/push/WebSocketFrameReader.cpp)
    target_include_directories(fuzz_ws_frames PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(fuzz_ws_frames PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_ws_frames PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_ws_frames PRIVATE Qt6::Core)
    set_target_properties(fuzz_ws_frames PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
endif()
