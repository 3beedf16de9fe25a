#pragma once

#include <QMetaType>
#include <QString>

// A settings rule taking text to text, carried in a test's data rows.
using TextRule = QString (*)(const QString&);
Q_DECLARE_METATYPE(TextRule)
