#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTest>

// A workbook as openpyxl and Python's zipfile read it (tests/orders/xlsx_readback.py). Debian's
// /usr/bin/python3 is the interpreter with python3-openpyxl; the first one on PATH may be another.
inline QJsonObject readWorkbook(const QString& path)
{
    QProcess python;
    const QString script
        = qEnvironmentVariable("CASHIER_SOURCE_DIR") + QStringLiteral("/tests/orders/xlsx_readback.py");
    python.start(QStringLiteral("/usr/bin/python3"), { script, path });
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning().noquote() << "xlsx readback failed:" << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The archive's integrity as Info-ZIP's unzip sees it.
inline bool unzipTestPasses(const QString& path)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-t"), path });
    return unzip.waitForFinished(30000) && unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0;
}
