#pragma once

class QCoreApplication;

// Qt's own texts (standard buttons, its file dialog, its context menus) and the dates and sizes it
// writes in Chinese, the language of the station's own screens; false when Qt's translations are
// not installed (the dates are Chinese still).
bool installQtChineseTranslations(QCoreApplication& application);
