/*
 * Turns a request's JSON body into one canonical text, hashes it, and signs method, path,
 * timestamp, nonce and that hash with the device secret. The canonical writer walks the value
 * recursively and appends to a single buffer, with strings and scalars going through writers of
 * their own. The signer and the free function that returns the text to sign both build it in
 * stringToSign, so the two cannot drift apart. Signing also stores the canonical body in the
 * request, so the text that was hashed is the text the request carries.
 */
#include "ZelSigning.h"

#include "core/Crypto.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// One byte of a string as Qt's compact writer escapes it: quote, backslash and control characters only.
void writeStringByte(char c, QByteArray& out)
{
    static const char hex[] = "0123456789abcdef";
    // The unsigned copy is needed for the range test below: where char is signed, a UTF-8 byte
    // above 0x7f is negative and would pass as a control character.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '\b':
        out += "\\b";
        break;
    case '\f':
        out += "\\f";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\t':
        out += "\\t";
        break;
    default:
        if (byte < 0x20) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        } else {
            out += c;
        }
    }
}

void writeString(QStringView text, QByteArray& out)
{
    out += '"';
    // ASCII is written as it stands; from the first other character on, the rest goes through UTF-8.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= 0x80) {
            // The rest is converted in one piece because a surrogate pair has to stay together;
            // converted unit by unit, each half would turn into a replacement character.
            const QByteArray utf8 = text.mid(i).toUtf8();
            for (const char c : utf8)
                writeStringByte(c, out);
            break;
        }
        writeStringByte(char(unit), out);
    }
    out += '"';
}

void writeScalar(const QJsonValue& value, QByteArray& out)
{
    switch (value.type()) {
    case QJsonValue::String:
        writeString(value.toString(), out);
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::Double: {
        // Whole numbers that a double holds exactly are plain integers; others as Qt writes them.
        const double number = value.toDouble();
        constexpr double exactLimit = 9007199254740992.0; // 2^53
        // The range is tested first because casting a double outside qint64 is undefined; NaN
        // fails the comparisons too. 5.0 is written as 5 and negative zero as 0, while 2.5 goes on
        // to the code below.
        if (number > -exactLimit && number < exactLimit && number == double(qint64(number))) {
            out += QByteArray::number(qint64(number));
            return;
        }
        // What Qt's compact writer writes for the rest, without building a document per number:
        // a value read as an integer keeps its digits beyond 2^53.
        if (const QCborValue stored = QCborValue::fromJsonValue(value); stored.isInteger()) {
            // 9007199254740993 stored as an integer keeps its last digit here, although the double
            // read above has already rounded it to 9007199254740992.
            out += QByteArray::number(stored.toInteger());
            return;
        }
        if (!std::isfinite(number)) {
            out += "null";
            return;
        }
        out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
        return;
    }
    // Null and undefined end here; arrays and objects do not, since writeCanonical takes them
    // first.
    default:
        out += "null";
    }
}

void writeCanonical(const QJsonValue& value, QByteArray& out);

// Rewrites the object from start with its keys sorted.
void writeSortedObject(const QJsonObject& object, qsizetype start, QByteArray& out)
{
    // Drops what the walk in place had already written of this object. The text of the enclosing
    // values lies before start and stays.
    out.truncate(start);
    QStringList keys = object.keys();
    std::sort(keys.begin(), keys.end());
    out += '{';
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0)
            out += ',';
        writeString(keys.at(i), out);
        out += ':';
        writeCanonical(object.value(keys.at(i)), out);
    }
    out += '}';
}

void writeCanonical(const QJsonValue& value, QByteArray& out)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // QJsonObject keeps its keys in QString order (UTF-16 code units): walked in place unless
        // that ever stops holding.
        const qsizetype start = out.size();
        out += '{';
        QString previous;
        for (auto it = object.begin(); it != object.end(); ++it) {
            QString key = it.key();
            if (it != object.begin()) {
                // Comparing with the direct predecessor is enough to prove the whole order. The
                // return matters: the other function writes the complete object, closing brace
                // included.
                if (key < previous)
                    return writeSortedObject(object, start, out);
                out += ',';
            }
            writeString(key, out);
            out += ':';
            writeCanonical(it.value(), out);
            // The key may be moved from only now, after it was compared and written.
            previous = std::move(key);
        }
        out += '}';
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        out += '[';
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += ',';
            writeCanonical(array.at(i), out);
        }
        out += ']';
    } else {
        writeScalar(value, out);
    }
}

} // namespace

QByteArray canonicalJson(const QJsonValue& value)
{
    QByteArray out;
    out.reserve(256);
    writeCanonical(value, out);
    return out;
}

QString zelSignatureMethod(int method)
{
    return ApiRequest::methodName(method);
}

QString zelSignaturePath(const QString& path)
{
    const QString trimmed = path.trimmed();
    qsizetype start = 0;
    // "orders", "/orders" and "//orders" all give "/orders", and an empty path gives "/". Blanks
    // are trimmed before this loop, since a leading one would hide the slashes.
    while (start < trimmed.size() && trimmed.at(start) == QLatin1Char('/'))
        ++start;
    return QLatin1Char('/') + trimmed.mid(start);
}

namespace {

// A POST with an empty body still counts as sending one and signs "{}", not "null"; a GET counts
// only when its body has content.
bool sendsBody(const ApiRequest& request)
{
    return request.method != ApiRequest::Get || !request.body.isEmpty();
}

QByteArray bodyHashOf(const QByteArray& canonicalBody)
{
    return sha256Digest(canonicalBody).toHex();
}

// What a request without a body signs: the hash of "null", the same for every such request.
const QByteArray& noBodyHash()
{
    // Computed at the first call and shared afterwards; C++ guarantees that a local static is
    // initialised once even when threads race for it.
    static const QByteArray hash = bodyHashOf(canonicalJson(QJsonValue(QJsonValue::Null)));
    return hash;
}

// Takes the body hash ready made, so that sign can reuse the text it has just written. The order
// of the parts is part of the signature, and no line feed follows the hash.
QByteArray stringToSign(
    const ApiRequest& request, const QString& timestamp, const QString& nonce, const QByteArray& bodyHash)
{
    return zelSignatureMethod(request.method).toLatin1() + '\n' + zelSignaturePath(request.path).toUtf8() + '\n'
        + timestamp.toUtf8() + '\n' + nonce.toUtf8() + '\n' + bodyHash;
}

} // namespace

QString zelSignatureBodyHash(const ApiRequest& request)
{
    return QString::fromLatin1(sendsBody(request) ? bodyHashOf(canonicalJson(request.body)) : noBodyHash());
}

QByteArray zelStringToSign(const ApiRequest& request, const QString& timestamp, const QString& nonce)
{
    return stringToSign(request, timestamp, nonce, zelSignatureBodyHash(request).toLatin1());
}

// m_mac is built from m_secretBytes, so the bytes must stay declared before it in the class:
// members are initialised in order of declaration, not in the order of this list.
ZelRequestSigner::ZelRequestSigner(const QString& deviceId, const QString& deviceSecret)
    : m_deviceId(deviceId)
    , m_deviceSecret(deviceSecret)
    , m_secretBytes(deviceSecret.toUtf8())
    , m_mac(m_secretBytes)
{
}

bool ZelRequestSigner::isFor(const QString& deviceId, const QString& deviceSecret) const
{
    return m_deviceId == deviceId && m_deviceSecret == deviceSecret;
}

// Call it once the method, path and body are final: a later change to one of them no longer
// matches the signature. A request without a body keeps its bodyText untouched.
void ZelRequestSigner::sign(ApiRequest& request, qint64 timestampMs, const QString& nonce) const
{
    const QString timestamp = QString::number(timestampMs);
    // The canonical text is hashed and, for a request with a body, sent as it is: written once.
    QByteArray bodyHash;
    if (sendsBody(request)) {
        request.bodyText = canonicalJson(request.body);
        bodyHash = bodyHashOf(request.bodyText);
    } else {
        bodyHash = noBodyHash();
    }
    const QByteArray text = stringToSign(request, timestamp, nonce, bodyHash);
    const QByteArray mac = m_mac.mac(text);
    // An empty result from the prepared key makes the signature come from a one-off call with the
    // raw secret bytes instead.
    const QByteArray signature = mac.isEmpty() ? hmacSha256Hex(m_secretBytes, text) : mac.toHex();
    request.headers.insert(QStringLiteral("X-Zel-Device-Id"), m_deviceId);
    // Timestamp and nonce must go out as the very strings that were signed, or the receiver cannot
    // rebuild the same text.
    request.headers.insert(QStringLiteral("X-Zel-Timestamp"), timestamp);
    request.headers.insert(QStringLiteral("X-Zel-Nonce"), nonce);
    request.headers.insert(QStringLiteral("X-Zel-Signature-Version"), QStringLiteral("2"));
    request.headers.insert(QStringLiteral("X-Zel-Signature"), QString::fromLatin1(signature));
}

void addZelSignatureHeaders(
    ApiRequest& request, const QString& deviceId, const QString& deviceSecret, qint64 timestampMs, const QString& nonce)
{
    // The key is set up anew at each call; for many requests of one device a kept ZelRequestSigner
    // saves that work.
    ZelRequestSigner(deviceId, deviceSecret).sign(request, timestampMs, nonce);
}
