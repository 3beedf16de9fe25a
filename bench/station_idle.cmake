# The floor program is not a benchmark of its own: bench.sh runs only bin/bench_*.
add_executable(cashier_notice_floor ${CMAKE_CURRENT_LIST_DIR}/notice_floor.cpp)
target_link_libraries(cashier_notice_floor PRIVATE Qt6::Core Qt6::WebSockets)
set_target_properties(cashier_notice_floor PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
add_cashier_bench(station_idle SOURCES ${CMAKE_CURRENT_LIST_DIR}/station_idle.cpp
    LIBS cashier_settings cashier_test_support Qt6::WebSockets)
add_dependencies(bench_station_idle cashier_notice_floor cashier_startup_floor NorvalyCashierPro)
