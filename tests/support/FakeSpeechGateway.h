#pragma once

#include "FakeBackend.h"

#include <QMetaType>
#include <QString>

Q_DECLARE_METATYPE(FakeReply)

// The speech-recognition gateway over a real socket: POST /api/asr/sentence answers with the reply set
// last, and every request is kept for the test to read.
class FakeSpeechGateway {
public:
    static QString sentencePath() { return QStringLiteral("/api/asr/sentence"); }

    bool start()
    {
        answer(
            FakeReply::json(QJsonObject { { QStringLiteral("ok"), true }, { QStringLiteral("result"), QString() } }));
        return backend.start();
    }
    QByteArray url() const { return backend.baseUrl().toString().toUtf8(); }
    void answer(const FakeReply& reply) { backend.setRoute("POST", sentencePath(), reply); }
    void answerSentence(const QString& sentence, int delayMs = 0)
    {
        answer(FakeReply::json(
            QJsonObject { { QStringLiteral("ok"), true }, { QStringLiteral("result"), sentence } }, 200, delayMs));
    }
    QList<RecordedRequest> sentenceRequests() const { return backend.requestsTo(sentencePath()); }

    FakeBackend backend;
};
