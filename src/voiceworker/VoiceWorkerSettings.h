#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The user's voice settings as the GUI program hands them to the worker on its
// command line. The reader fills every default, so a worker started with
// missing or damaged settings still runs.
struct VoiceWorkerSettings {
    QString microphoneName; // empty: the default input device
    QString paymentWakeWord;
    QStringList paymentWakeWords;
    QString couponWakeWord;
    QStringList couponWakeWords;
    QString commandRecognition = QStringLiteral("cloud"); // "cloud" or "local"
    bool farFieldEnabled = false;
    QString sensitivity; // "high" or "normal"

    QJsonObject toJson() const;
    bool operator==(const VoiceWorkerSettings&) const = default;
};

VoiceWorkerSettings readWorkerSettings(const QJsonObject& json);
