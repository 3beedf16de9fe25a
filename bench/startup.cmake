# The floor program is not a benchmark of its own: bench.sh runs only bin/bench_*.
add_executable(cashier_startup_floor ${CMAKE_CURRENT_LIST_DIR}/startup_floor.cpp)
target_link_libraries(cashier_startup_floor PRIVATE Qt6::Quick Qt6::Qml)
set_target_properties(cashier_startup_floor PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
add_cashier_bench(startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup.cpp LIBS Qt6::Core cashier_settings cashier_test_support)
add_dependencies(bench_startup cashier_startup_floor NorvalyCashierPro)
