#pragma once

class FakeBackend;

// The demo merchant account and the routes a person needs to try the station by hand.
namespace DemoRoutes {
inline constexpr const char* account = "demo";
inline constexpr const char* password = "demo1234";
void install(FakeBackend& backend);
} // namespace DemoRoutes
