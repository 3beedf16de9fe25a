# The page tests' fixture (real controllers on the fake merchant backend) drives the page here too.
set(cashier_page_fixture_dir "${PROJECT_SOURCE_DIR}/tests/qml/cashier")
add_cashier_bench(cashier_page
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/cashier_page.cpp ${cashier_page_fixture_dir}/ShellFixture.cpp
        ${cashier_page_fixture_dir}/ShellFixture.h
    LIBS cashier_test_support cashier_app cashier_uiplugin Cashier::core Cashier::backend Cashier::settings
        Cashier::payment Cashier::speech Cashier::orders Cashier::groupbuy ZXing::ZXing Qt6::Quick Qt6::Qml
        Qt6::QuickControls2 Qt6::Widgets
    TIMEOUT 300)
if(TARGET bench_cashier_page)
    set_target_properties(bench_cashier_page PROPERTIES AUTOMOC ON)
    target_include_directories(bench_cashier_page PRIVATE "${cashier_page_fixture_dir}")
    target_compile_definitions(bench_cashier_page PRIVATE
        CASHIER_QML_CASHIER_SUPPORT_DIR="${cashier_page_fixture_dir}/support"
        CASHIER_QML_ORDERS_SUPPORT_DIR="${PROJECT_SOURCE_DIR}/tests/qml/orders/support"
        CASHIER_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}/screenshots"
        CASHIER_XLSX_READBACK_SCRIPT="${PROJECT_SOURCE_DIR}/tests/orders/xlsx_readback.py")
endif()
