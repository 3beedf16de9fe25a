/*
 * Takes a window lightness below 128 as dark; without an application object the answer is light.
 */
#include "ColorScheme.h"

#include <QGuiApplication>
#include <QPalette>

bool isSystemColorSchemeDark()
{
    if (!qGuiApp)
        return false;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128;
}
