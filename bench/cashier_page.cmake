# The page tests' fixture (real controllers on the fake merchant backend) drives the page here too.
add_shell_page_bench(cashier_page)
