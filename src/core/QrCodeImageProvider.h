#pragma once

#include <QQuickImageProvider>

// Serves image://qr/<percent-encoded text> as a QR code, or as the picture
// itself when the text is Base64 image data.
class QrCodeImageProvider : public QQuickImageProvider {
public:
    QrCodeImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
