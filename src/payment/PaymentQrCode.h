#pragma once

#include <QJsonValue>
#include <QString>

// The scannable value of a QR payment: the payment link found in a create answer, or a
// server-drawn picture of the code as Base64, and the image source the screen shows for it.

// The payment link (or image payload) of a QR create answer; empty when none.
QString extractPaymentLink(const QJsonValue& value);
// Protocol-relative and "/api/" links made absolute; others only trimmed.
QString normalizePaymentLink(const QString& link);
// The origin that serves relative payment links, without a trailing slash.
QString paymentWebOrigin();
// The Base64 part of a picture payload: a data-URL prefix cut off, white space removed.
QString imagePayloadBase64(const QString& text);
// The picture type of an image payload ("image/png", …); empty for anything else.
QString detectImageMimeType(const QString& text);
QString imageFileExtension(const QString& mimeType);
// Writes the decoded picture once into the cache, named by its hash; its file URL, empty on failure.
QString cacheQrImageFile(const QString& payload);
// The image source for a link: the cached picture, else the "qr" image provider's address.
QString qrImageSourceForLink(const QString& link);
// A data URL of a picture or an http(s) address with a host.
bool isImageReference(const QString& text);
