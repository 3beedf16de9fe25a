#include "QtTranslations.h"

#include "CoreLogging.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtChineseTranslations(QCoreApplication& application)
{
    // Qt writes dates and sizes by the default locale (its file dialog's columns among them): a
    // machine set to English or to "C" would show "15 Dec 2026" beside the Chinese texts.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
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
