# The page tests' fixture (real controllers on the fake merchant backend) drives the page here too.
set(retail_scan_fixture_dir "${PROJECT_SOURCE_DIR}/tests/qml/cashier")
add_cashier_bench(retail_scan
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/retail_scan.cpp ${retail_scan_fixture_dir}/ShellFixture.cpp
        ${retail_scan_fixture_dir}/ShellFixture.h
    LIBS cashier_test_support cashier_app cashier_uiplugin Cashier::core Cashier::backend Cashier::settings
        Cashier::payment Cashier::speech Cashier::orders Cashier::groupbuy ZXing::ZXing Qt6::Quick Qt6::Qml
        Qt6::QuickControls2 Qt6::Widgets Qt6::Network
    TIMEOUT 300)
if(TARGET bench_retail_scan)
    set_target_properties(bench_retail_scan PROPERTIES AUTOMOC ON)
    target_include_directories(bench_retail_scan PRIVATE "${retail_scan_fixture_dir}")
    target_compile_definitions(bench_retail_scan PRIVATE
        CASHIER_QML_CASHIER_SUPPORT_DIR="${retail_scan_fixture_dir}/support"
        CASHIER_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}/screenshots"
        CASHIER_XLSX_READBACK_SCRIPT="${PROJECT_SOURCE_DIR}/tests/orders/xlsx_readback.py")
endif()
