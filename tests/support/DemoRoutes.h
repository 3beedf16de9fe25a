#pragma once

class FakeBackend;

// The demo merchant account as the tests script it on their fake backend: login, the
// account's one collection terminal, and a push channel that answers login, subscription
// and heartbeats the way the merchant backend does. The account and tokens match the demo
// program's (demo/DemoDay.h); its business day is not scripted here.
namespace DemoRoutes {
inline constexpr const char* account = "demo";
inline constexpr const char* password = "demo1234";
inline constexpr const char* accessToken = "demo-access-token";
inline constexpr const char* refreshToken = "demo-refresh-token";
inline constexpr long long terminalId = 1001;
void install(FakeBackend& backend);
} // namespace DemoRoutes
