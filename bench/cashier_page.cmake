# The page tests' fixture (real controllers on the fake merchant backend) drives the page here too.
add_shell_page_bench(cashier_page)
# The real program's openings: the AT-SPI walks' harness runs it under a private X server.
target_compile_definitions(bench_cashier_page PRIVATE CASHIER_SOURCE_DIR_PATH="${PROJECT_SOURCE_DIR}"
    CASHIER_BINARY_DIR_PATH="${PROJECT_BINARY_DIR}")
