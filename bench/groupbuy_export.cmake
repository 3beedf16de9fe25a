add_cashier_bench(groupbuy_export SOURCES ${CMAKE_CURRENT_LIST_DIR}/groupbuy_export.cpp LIBS Cashier::groupbuy)
target_compile_definitions(bench_groupbuy_export PRIVATE CASHIER_SOURCE_DIR_PATH="${PROJECT_SOURCE_DIR}")
