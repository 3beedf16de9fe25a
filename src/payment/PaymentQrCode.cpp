/*
 * Turns the JSON answer of a QR payment into something a screen can show. A depth-first search
 * picks a link or an inline picture, and the picture test behind it relies on the first decoded
 * bytes rather than on any declared type. Pictures end up as files in a cache directory, while
 * other text is percent-encoded into an image provider address. The functions share no state
 * besides the files on disk.
 */
#include "PaymentQrCode.h"

#include "PaymentLogging.h"

#include "BuildConfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Key lookup is case-sensitive, so each spelling is listed. The order is a priority: the first key
// with usable text wins, which is why the generic "link" and "url" names stand last.
constexpr std::array linkKeys { "codeUrl"_L1, "CodeUrl"_L1, "code_url"_L1, "qrCodeUrl"_L1, "QrCodeUrl"_L1,
    "QRCodeUrl"_L1, "qr_code_url"_L1, "qrUrl"_L1, "QrUrl"_L1, "qr_url"_L1, "payUrl"_L1, "PayUrl"_L1, "pay_url"_L1,
    "payQrCode"_L1, "PayQrCode"_L1, "payQrUrl"_L1, "PayQrUrl"_L1, "paymentUrl"_L1, "PaymentUrl"_L1, "payment_url"_L1,
    "paymentLink"_L1, "PaymentLink"_L1, "payment_link"_L1, "payLink"_L1, "PayLink"_L1, "pay_link"_L1, "jumpUrl"_L1,
    "JumpUrl"_L1, "jump_url"_L1, "link"_L1, "Link"_L1, "url"_L1, "Url"_L1 };
// These keys may hold either link text or a picture, so linkAt treats the two differently here.
constexpr std::array qrKeys { "qrCode"_L1, "QrCode"_L1, "QRCode"_L1, "qr_code"_L1, "qrcode"_L1, "qr"_L1, "Qr"_L1 };
constexpr std::array wrapperKeys { "payInfo"_L1, "PayInfo"_L1, "payment"_L1, "Payment"_L1, "transaction"_L1,
    "Transaction"_L1, "order"_L1, "Order"_L1, "record"_L1, "Record"_L1, "detail"_L1, "Detail"_L1, "result"_L1,
    "Result"_L1 };

// Nested wrappers stop here, so a hostile answer cannot exhaust the stack.
constexpr int maxLinkDepth = 16;
// 24 Base64 characters decode to at most 18 bytes, enough for the 12 bytes that the WebP test
// inspects.
constexpr qsizetype minImagePayloadChars = 24;

bool isImagePayload(const QString& text)
{
    return !detectImageMimeType(text).isEmpty();
}

// Searches one level completely before going deeper: link keys, then QR keys, then wrappers. For
// {"url": "", "order": {"qrCode": "abc"}} the outer level gives nothing, so the call for "order"
// returns "abc".
QString linkAt(const QJsonValue& value, int depth)
{
    // A bare string is taken as it is, picture or link, which also covers a wrapper key that holds
    // text instead of an object.
    if (value.isString())
        return value.toString().trimmed();
    // Arrays, numbers and null give an empty result, as do objects nested deeper than the limit.
    if (!value.isObject() || depth > maxLinkDepth)
        return {};
    const QJsonObject object = value.toObject();
    for (QLatin1StringView key : linkKeys) {
        // toString() gives an empty string for a value that is not a string, so an object under a
        // link key is passed over.
        const QString text = object.value(key).toString().trimmed();
        if (!text.isEmpty() && !isImagePayload(text))
            return text;
    }
    // The first picture is only remembered, because a later QR key may still hold link text, which
    // is preferred.
    QString image;
    for (QLatin1StringView key : qrKeys) {
        const QString text = object.value(key).toString().trimmed();
        if (text.isEmpty())
            continue;
        if (!isImagePayload(text))
            return text;
        if (image.isEmpty())
            image = text;
    }
    if (!image.isEmpty())
        return image;
    for (QLatin1StringView key : wrapperKeys) {
        const QString text = linkAt(object.value(key), depth + 1);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

bool startsWithBytes(const QByteArray& bytes, const char* prefix)
{
    return bytes.startsWith(QByteArray(prefix));
}

} // namespace

QString extractPaymentLink(const QJsonValue& value)
{
    return linkAt(value, 0);
}

QString paymentWebOrigin()
{
    QString origin = QString::fromUtf8(BuildConfig::paymentWebOrigin).trimmed();
    // Every trailing slash goes, so that normalizePaymentLink can append a path without doubling
    // it.
    while (origin.endsWith(u'/'))
        origin.chop(1);
    return origin;
}

QString normalizePaymentLink(const QString& link)
{
    const QString text = link.trimmed();
    if (text.startsWith(u"//"))
        return u"https:"_s + text;
    if (text.startsWith(u"/api/"))
        return paymentWebOrigin() + text;
    // This form lacks the leading slash, so one is put between origin and path; "/api/x" above
    // brings its own.
    if (text.startsWith(u"api/"))
        return paymentWebOrigin() + u'/' + text;
    return text;
}

QString imagePayloadBase64(const QString& text)
{
    QString payload = text.trimmed();
    if (payload.startsWith(u"data:image/", Qt::CaseInsensitive)) {
        // Without a comma there is no prefix to cut, and the text stays whole.
        const qsizetype comma = payload.indexOf(u',');
        if (comma >= 0)
            payload = payload.mid(comma + 1);
    }
    // Line breaks inside wrapped Base64 would otherwise count towards the minimum length.
    payload.removeIf([](QChar ch) { return ch.isSpace(); });
    return payload;
}

QString detectImageMimeType(const QString& text)
{
    const QString base64 = imagePayloadBase64(text);
    if (base64.size() < minImagePayloadChars)
        return {};
    // The signatures sit at the very start, so 128 characters, or 96 bytes, suffice and a large
    // picture is not decoded in full. fromBase64 skips foreign characters by default, so it is the
    // signature that decides, not the decoding.
    const QByteArray bytes = QByteArray::fromBase64(base64.left(128).toLatin1());
    if (bytes.startsWith(QByteArray::fromHex("89504E470D0A1A0A")))
        return u"image/png"_s;
    if (bytes.startsWith(QByteArray::fromHex("FFD8FF")))
        return u"image/jpeg"_s;
    if (startsWithBytes(bytes, "GIF87a") || startsWithBytes(bytes, "GIF89a"))
        return u"image/gif"_s;
    if (startsWithBytes(bytes, "BM"))
        return u"image/bmp"_s;
    // RIFF also opens other formats such as WAV; bytes 8 to 11 name the actual one.
    if (bytes.size() >= 12 && startsWithBytes(bytes, "RIFF") && bytes.mid(8, 4) == "WEBP")
        return u"image/webp"_s;
    return {};
}

QString imageFileExtension(const QString& mimeType)
{
    if (mimeType == u"image/png")
        return u"png"_s;
    if (mimeType == u"image/jpeg")
        return u"jpg"_s;
    if (mimeType == u"image/gif")
        return u"gif"_s;
    if (mimeType == u"image/bmp")
        return u"bmp"_s;
    if (mimeType == u"image/webp")
        return u"webp"_s;
    return u"img"_s;
}

QString cacheQrImageFile(const QString& payload)
{
    const QString base64 = imagePayloadBase64(payload);
    if (base64.size() < minImagePayloadChars)
        return {};
    const QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    if (bytes.isEmpty())
        return {};
    const QString mimeType = detectImageMimeType(payload);
    if (mimeType.isEmpty())
        return {};

    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    if (base.isEmpty()) {
        qCWarning(lcPayment) << "QR image cache unavailable: no writable cache location";
        return {};
    }
    const QString directory = QDir(base).filePath(u"payment-qrcode"_s);
    if (!QDir().mkpath(directory)) {
        qCWarning(lcPayment).noquote() << "QR image cache unavailable: cannot create directory" << directory;
        return {};
    }
    // The hash covers the decoded bytes, so the same picture with and without a data-URL prefix
    // shares one file.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    const QString path = QDir(directory).filePath(u"%1.%2"_s.arg(hash, imageFileExtension(mimeType)));

    // A file of another size, such as one left by an interrupted write, is not reused but written
    // again.
    const QFileInfo existing(path);
    if (existing.isFile() && existing.size() == bytes.size())
        return QUrl::fromLocalFile(path).toString();

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcPayment).noquote() << "QR image cache write failed:" << u"path=%1"_s.arg(path)
                                       << u"error=%1"_s.arg(file.errorString());
        return {};
    }
    const qint64 written = file.write(bytes);
    // A write error returns -1 and lands here too. The partial file is removed so that no fragment
    // stays under the hash name.
    if (written < bytes.size()) {
        qCWarning(lcPayment).noquote() << "QR image cache write incomplete:" << u"path=%1"_s.arg(path)
                                       << u"expected=%1"_s.arg(bytes.size()) << u"written=%1"_s.arg(written)
                                       << u"error=%1"_s.arg(file.errorString());
        file.remove();
        return {};
    }
    file.close();
    qCInfo(lcPayment).noquote() << "QR image cached:" << u"path=%1"_s.arg(path) << u"bytes=%1"_s.arg(bytes.size())
                                << u"mime=%1"_s.arg(mimeType);
    return QUrl::fromLocalFile(path).toString();
}

QString qrImageSourceForLink(const QString& link)
{
    const QString text = link.trimmed();
    if (text.isEmpty())
        return {};
    if (isImagePayload(text)) {
        const QString url = cacheQrImageFile(text);
        if (!url.isEmpty())
            return url;
    }
    // Percent-encoding keeps "?", "#" and "/" in the link from being read as parts of the image
    // address.
    return u"image://qr/"_s + QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

bool isImageReference(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u"data:image/", Qt::CaseInsensitive))
        return true;
    // fromUserInput completes a bare host name with a scheme, so such text can count as a
    // reference as well.
    const QUrl url = QUrl::fromUserInput(trimmed);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}
