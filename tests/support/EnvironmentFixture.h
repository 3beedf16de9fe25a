// Tests that read settings start without the overrides a developer's shell may hold.
#pragma once

#include <QLatin1String>
#include <QProcessEnvironment>
#include <QStringList>
#include <QtGlobal>

inline void clearNorvalyEnvironment()
{
    const QStringList names = QProcessEnvironment::systemEnvironment().keys();
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String("NORVALY_")))
            qunsetenv(name.toLocal8Bit().constData());
    }
}
