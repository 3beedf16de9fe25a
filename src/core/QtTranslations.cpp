#include "QtTranslations.h"

#include "CoreLogging.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installQtChineseTranslations(QCoreApplication& application)
{
    auto* translator = new QTranslator(&application);
    // "qt_zh_CN" gathers the catalogues of every Qt module.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qt_zh_CN"), folder) || !QCoreApplication::installTranslator(translator)) {
        qCWarning(lcCore).noquote() << "Qt translations unavailable folder=" << folder;
        delete translator;
        return false;
    }
    return true;
}
