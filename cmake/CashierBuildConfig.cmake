# Built-in addresses and secrets of the station. Addresses default to the
# reserved ".invalid" domain and secrets to empty ("not configured"); a real
# build sets them on the cmake command line. Settings and environment
# variables override them at run time.
set(CASHIER_API_BASE_URL "https://api.norvaly.invalid" CACHE STRING "Built-in merchant API base address")
set(CASHIER_WEBSOCKET_URL "wss://api.norvaly.invalid/ws" CACHE STRING "Built-in payment push WebSocket address")
set(CASHIER_STORE_PLATFORM_URL "https://store.norvaly.invalid" CACHE STRING "Built-in store-platform API address")
set(CASHIER_REMINDERS_URL "https://reminders.norvaly.invalid" CACHE STRING "Built-in reminders service address")
set(CASHIER_ASR_GATEWAY_URL "https://api.norvaly.invalid/asr" CACHE STRING "Built-in speech-recognition gateway address")
set(CASHIER_UPDATE_MANIFEST_URL "https://update.norvaly.invalid/manifest.json" CACHE STRING "Built-in update manifest address")
set(CASHIER_PAYMENT_WEB_ORIGIN "https://pay.norvaly.invalid" CACHE STRING "Built-in origin of the payment site that serves relative payment links (no trailing slash)")
set(CASHIER_CUSTOMER_SERVICE_URL "https://chat.norvaly.invalid/chatbot/cashier" CACHE STRING "Built-in customer-service chatbot page (its query is added by the station)")
set(CASHIER_ASR_GATEWAY_TOKEN "" CACHE STRING "Built-in speech-recognition gateway bearer token (empty: not configured)")

set(CASHIER_SHERPA_ONNX_DIR "${PROJECT_SOURCE_DIR}/third_party/sherpa-onnx" CACHE PATH "Folder of the sherpa-onnx C API library")

configure_file("${PROJECT_SOURCE_DIR}/cmake/BuildConfig.h.in"
               "${PROJECT_BINARY_DIR}/generated/BuildConfig.h" @ONLY)
