#pragma once

class FakeBackend;

// The demo merchant account and what a person needs to try the station by hand:
// login, the account's one collection terminal, and a push channel that answers
// login, subscription and heartbeats the way the merchant backend does.
namespace DemoRoutes {
inline constexpr const char* account = "demo";
inline constexpr const char* password = "demo1234";
inline constexpr const char* accessToken = "demo-access-token";
inline constexpr const char* refreshToken = "demo-refresh-token";
inline constexpr long long terminalId = 1001;
void install(FakeBackend& backend);
} // namespace DemoRoutes
