#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// The answer of one backend call: the envelope's code, message and data, plus what the transport said.
struct ApiResult {
    int code = -1;
    QString message;
    QString networkError; // empty when the exchange completed
    int httpStatus = 0; // 0 when no HTTP response arrived
    bool requestSent = false; // the request was written to the peer
    // The backend's own answer was read to its end, whatever its status. A write's answer that is
    // not the backend's envelope (a gateway's page, a body cut where no length marks its end) is not.
    bool answerComplete = false;
    // The body read was the backend's envelope: a JSON object that carries its code or a success
    // flag, not a page that a proxy or gateway answered with in its place.
    bool envelopeRead = false;

    bool isSuccess() const { return networkError.isEmpty() && code == 0; }
    // The request went out and the backend's answer was not read to the end (dropped before or
    // during it, timed out, stalled, a gateway's page in its place, or dropped for a login session
    // that changed meanwhile): the peer may have acted on it, so the outcome is unknown rather than
    // failed.
    bool isAnswerLost() const { return requestSent && !answerComplete; }
    // The backend answered and said no in words (a balance too low, a code already used): its
    // decision, which the caller shows, not a failed exchange. An unreadable code or a bare code
    // without words is not one.
    bool isRefusal() const { return networkError.isEmpty() && code != 0 && code != -1 && !message.trimmed().isEmpty(); }

    // What a write's answer says was done; the one rule every write (a payment, a refund, a coupon's
    // use or revocation, a counter sale's pay) is decided by. Failed: the request never went out, or
    // the backend's own envelope, read whole, said no in words. Unknown: anything else once the
    // request went out (a lost or cut answer, a gateway's page, a busy, rate-limited or in-progress
    // answer, a server error, a code it cannot read or one without words), since the backend may
    // have done it; the caller keeps it as it keeps a lost answer.
    enum class WriteOutcome { Done, Failed, Unknown };
    WriteOutcome writeOutcome() const;

    // The envelope's "data": null when no JSON object was read, undefined when it had no "data".
    QJsonValue data() const { return m_data; }
    void setData(const QJsonValue& value)
    {
        m_data = value;
        m_answer.clear();
    }
    // The answer bytes data() was read from, so their text can be reused as it came; empty when
    // data() was set any other way.
    const QByteArray& answer() const { return m_answer; }
    // data() and the bytes it was read from, as another result holds them.
    void setDataFrom(const ApiResult& other)
    {
        m_data = other.m_data;
        m_answer = other.m_answer;
    }

private:
    friend ApiResult parseApiResponse(const QByteArray& body);

    QJsonValue m_data; // null
    QByteArray m_answer;
};

// Reads a backend response envelope into code, message and data.
ApiResult parseApiResponse(const QByteArray& body);

// The first boolean among the alias keys that decides (a JSON boolean or a yes/no word), else fallback.
bool readEnvelopeFlag(const QJsonObject& object, const QStringList& keys, bool fallback);
