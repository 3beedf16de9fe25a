#pragma once

#include <QUrl>

// The UI module's root file, loaded from the compiled-in resources.
inline constexpr const char* appRootQmlUrl = "qrc:/qt/qml/MerloApp/App.qml";
inline constexpr const char* qmlImportPath = "qrc:/qt/qml";

// Loads the UI root once without showing it: 0 when it compiles and creates, 2 otherwise.
int runQmlSelfCheck(const QUrl& rootUrl = QUrl(QString::fromLatin1(appRootQmlUrl)));
