// The station's QML module, linked statically: imported once per program however many tests use it.
#pragma once

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)
