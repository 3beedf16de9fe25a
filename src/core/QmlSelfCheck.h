#pragma once

#include <QList>
#include <QUrl>

// The UI module's root file, loaded from the compiled-in resources.
inline constexpr const char* appRootQmlUrl = "qrc:/qt/qml/MerloApp/App.qml";
inline constexpr const char* qmlImportPath = "qrc:/qt/qml";

// Compiles the UI root, and the files it loads by address only when they are first needed,
// without showing anything: 0 when all compile, 2 otherwise.
int runQmlSelfCheck(
    const QUrl& rootUrl = QUrl(QString::fromLatin1(appRootQmlUrl)), const QList<QUrl>& loadedLater = {});
