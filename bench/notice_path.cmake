add_shell_page_bench(notice_path LIBS Qt6::WebSockets)
