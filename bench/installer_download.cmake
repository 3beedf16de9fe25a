add_cashier_bench(installer_download SOURCES ${CMAKE_CURRENT_LIST_DIR}/installer_download.cpp LIBS Cashier::core Qt6::Network)
