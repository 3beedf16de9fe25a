#pragma once

class QCoreApplication;

// Qt's own texts (standard buttons, its file dialog, its context menus) in Chinese, the language of
// the station's own screens; false when Qt's translations are not installed.
bool installQtChineseTranslations(QCoreApplication& application);
