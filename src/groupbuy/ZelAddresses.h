#pragma once

#include <QUrl>

// The store platform's origin: NORVALY_STORE_PLATFORM_URL when it names a scheme and host,
// else the built-in address; only scheme, host and port are kept.
QUrl zelStoreOrigin();
// The origin with the open API's path "/zel-api/".
QUrl zelStoreApiBaseUrl();
// The administration site's login page: the origin with "/zel-admin/open-login".
QUrl zelAdminLoginUrl();
