/*
 * Drives the scan controller through both of its inputs: pictures given to decodeImageUrl and
 * frames pushed into a QVideoSink that setVideoSink attached. Pictures are drawn in memory, saved
 * as PNG files in one shared temporary folder and decoded within the call, so the spies can be
 * read right after it. Frames count only while the controller is active, and the two timing tests
 * replace its clock with a local variable, so time moves only when the test moves it. Results are
 * seen through the return value, the signals, lastCode and errorMessage.
 */
#include "QrImageFixture.h"
#include "VideoFrameFixture.h"
#include "payment/CameraScanController.h"

#include <QCamera>
#include <QFile>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <qrcodegen/qrcodegen.hpp>

namespace {

// Draws a set bit black and a clear one white, and takes the image size from the matrix rather
// than from the size asked for.
QImage code128Image(const QString& text)
{
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::Code128);
    // Leaves the light margin on both sides that a barcode reader needs to find the first and last
    // bar.
    writer.setMargin(20);
    const ZXing::BitMatrix matrix = writer.encode(text.toStdString(), 400, 120);
    QImage image(matrix.width(), matrix.height(), QImage::Format_RGB32);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x)
            image.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return image;
}

// A picture on a larger white canvas, turned by the given angle.
QImage placed(const QImage& code, qreal angle, const QSize& canvas)
{
    QImage out(canvas, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The painter applies these steps to the picture in reverse: it is centred on the origin,
    // scaled, turned, then moved to the middle of the canvas. In another order it would turn about
    // a corner and could leave the canvas.
    painter.translate(canvas.width() / 2.0, canvas.height() / 2.0);
    painter.rotate(angle);
    // The code's width becomes 60% of the canvas's shorter side: 420 pixels on 900 x 700, which
    // turned by 25 degrees spans about 558 and still fits.
    const qreal scale = 0.6 * std::min(canvas.width(), canvas.height()) / code.width();
    painter.scale(scale, scale);
    painter.drawImage(QPointF(-code.width() / 2.0, -code.height() / 2.0), code);
    return out;
}

} // namespace

class tst_CameraScanController : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the tests if it fails, so they can rely on the folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void decodesPictures_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QString>("expected");

        const QString coupon = QStringLiteral("880123456789012");
        QTest::newRow("plain qr") << qrImage(coupon, 6) << coupon;
        QTest::newRow("qr rotated 90") << qrImage(coupon, 6).transformed(QTransform().rotate(90)) << coupon;
        QTest::newRow("qr turned 25 degrees on a page") << placed(qrImage(coupon, 8), 25, QSize(900, 700)) << coupon;
        // The code is 1,440 pixels wide here. decodingImage brings a width of 4,000 down to 960,
        // at which the code would measure about 346.
        QTest::newRow("qr in a 4000 pixel screenshot") << placed(qrImage(coupon, 4), 0, QSize(4000, 2400)) << coupon;
        QTest::newRow("small qr scaled up") << qrImage(coupon, 2).scaled(640, 640) << coupon;
        QTest::newRow("utf-8 text") << qrImage(QStringLiteral("团购券 A1"), 6) << QStringLiteral("团购券 A1");
        // The blanks around the text are inside the code itself, and the reported value has lost
        // them.
        QTest::newRow("blanks trimmed") << qrImage(QStringLiteral("  77 "), 6) << QStringLiteral("77");
        QTest::newRow("code 128 barcode")
            << code128Image(QStringLiteral("6901234567892")) << QStringLiteral("6901234567892");
    }

    void decodesPictures()
    {
        QFETCH(QImage, picture);
        QFETCH(QString, expected);
        // The row's name is the file name, so names must be unique and free of slashes; a slash
        // would point to a folder that does not exist and the save would fail.
        const QString path = m_dir.filePath(QStringLiteral("%1.png").arg(QTest::currentDataTag()));
        QVERIFY(picture.save(path));

        CameraScanController scanner;
        // The spies must be connected before the call, because the signals are sent during it.
        QSignalSpy detected(&scanner, &CameraScanController::codeDetected);
        QSignalSpy failed(&scanner, &CameraScanController::decodeFailed);
        QVERIFY(scanner.decodeImageUrl(QUrl::fromLocalFile(path)));
        QCOMPARE(detected.count(), 1);
        QCOMPARE(detected.at(0).at(0).toString(), expected);
        QCOMPARE(scanner.lastCode(), expected);
        QCOMPARE(failed.count(), 0);
        QVERIFY(scanner.errorMessage().isEmpty());
    }

    void pathWithoutSchemeIsRead()
    {
        const QString path = m_dir.filePath(QStringLiteral("plain-path.png"));
        QVERIFY(qrImage(QStringLiteral("P-1"), 5).save(path));
        CameraScanController scanner;
        // A QUrl made from a bare path has no file scheme, so it does not count as a local file
        // and the controller has to accept the path itself.
        QVERIFY(scanner.decodeImageUrl(QUrl(path)));
        QCOMPARE(scanner.lastCode(), QStringLiteral("P-1"));
    }

    void pictureFailures_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("message");

        const QString blank = m_dir.filePath(QStringLiteral("blank.png"));
        QImage white(500, 400, QImage::Format_RGB32);
        white.fill(Qt::white);
        white.save(blank);
        // Has a picture's file extension but not its content, so the content has to decide.
        const QString notAPicture = m_dir.filePath(QStringLiteral("notes.png"));
        QFile notes(notAPicture);
        if (notes.open(QIODevice::WriteOnly))
            notes.write("not a picture at all");
        notes.close();

        const QString unreadable = QStringLiteral("无法读取选择的图片");
        QTest::newRow("empty url") << QUrl() << QStringLiteral("没有选择图片");
        // Text made of blanks gets the same message as no url at all.
        QTest::newRow("blank url text") << QUrl(QStringLiteral("   ")) << QStringLiteral("没有选择图片");
        // The .invalid domain is reserved and never resolves, so this row cannot reach a real
        // server.
        QTest::newRow("web address") << QUrl(QStringLiteral("https://example.invalid/a.png")) << unreadable;
        QTest::newRow("missing file") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.png"))) << unreadable;
        QTest::newRow("not a picture") << QUrl::fromLocalFile(notAPicture) << unreadable;
        // The picture can be read but holds no code, which has its own message.
        QTest::newRow("no code in picture")
            << QUrl::fromLocalFile(blank) << QStringLiteral("未识别到团购券码，请换一张更清晰的图片");
    }

    void pictureFailures()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, message);
        CameraScanController scanner;
        QSignalSpy failed(&scanner, &CameraScanController::decodeFailed);
        QSignalSpy detected(&scanner, &CameraScanController::codeDetected);
        QVERIFY(!scanner.decodeImageUrl(url));
        QCOMPARE(scanner.errorMessage(), message);
        // A failure is reported once, with the same text in the signal as in errorMessage.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), message);
        QCOMPARE(detected.count(), 0);
    }

    void successClearsEarlierError()
    {
        const QString path = m_dir.filePath(QStringLiteral("after-error.png"));
        QVERIFY(qrImage(QStringLiteral("OK-2"), 5).save(path));
        CameraScanController scanner;
        // Leaves an error on the same controller, which the successful decode after it has to
        // clear.
        QVERIFY(!scanner.decodeImageUrl(QUrl()));
        QVERIFY(scanner.decodeImageUrl(QUrl::fromLocalFile(path)));
        QVERIFY(scanner.errorMessage().isEmpty());
    }

    void decodingWidth_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("decoded");
        // The factor is 960 / 4000 = 0.24, so the height goes from 2,000 to 480.
        QTest::newRow("wide screenshot scaled") << QSize(4000, 2000) << QSize(960, 480);
        QTest::newRow("960 kept") << QSize(960, 300) << QSize(960, 300);
        // Only the width decides: a height of 1,600 is kept because 900 is below the limit.
        QTest::newRow("900 kept") << QSize(900, 1600) << QSize(900, 1600);
    }

    void decodingWidth()
    {
        QFETCH(QSize, size);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QImage gray = CameraScanController::decodingImage(image);
        QTEST(gray.size(), "decoded");
        QCOMPARE(gray.format(), QImage::Format_Grayscale8);
        // A null picture passes through as null, and decoding it gives an empty text.
        QVERIFY(CameraScanController::decodingImage(QImage()).isNull());
        QVERIFY(CameraScanController::decodeImage(QImage()).isEmpty());
    }

    // Each refusal returns false and sets its own message, the second replacing the first, but
    // sends no decodeFailed, which is left to pictures that could not be decoded. The results to
    // take are empty.
    void phoneOperationsReportUnsupported()
    {
        CameraScanController scanner;
        QSignalSpy failed(&scanner, &CameraScanController::decodeFailed);
        QVERIFY(!scanner.openImagePicker());
        QCOMPARE(scanner.errorMessage(), QStringLiteral("当前平台不支持打开系统相册"));
        QVERIFY(!scanner.openNativeScanner(QStringLiteral("coupon")));
        QCOMPARE(scanner.errorMessage(), QStringLiteral("当前平台不支持安卓原生扫码"));
        QVERIFY(scanner.takeImagePickerResult().isEmpty());
        QVERIFY(scanner.takeNativeScannerResult().isEmpty());
        QCOMPARE(failed.count(), 0);
    }

    void cameraFramesAreThrottledAndRepeatsSuppressed()
    {
        // A sink announces only a frame that differs from its current one, so each push is a new frame.
        const QImage codeA = qrImage(QStringLiteral("AAA-1"), 5);
        const QImage codeB = qrImage(QStringLiteral("BBB-2"), 5);

        qint64 now = 10000;
        CameraScanController scanner;
        // The lambda refers to the local variable, which is declared before the controller and so
        // outlives it.
        scanner.setClock([&] { return now; });
        QVideoSink sink;
        scanner.setVideoSink(&sink);
        QSignalSpy detected(&scanner, &CameraScanController::codeDetected);

        // Inactive: frames are ignored.
        sink.setVideoFrame(videoFrameOf(codeA));
        QCOMPARE(detected.count(), 0);

        scanner.setActive(true);
        // The first frame after activation is read at once, at time 10000; there is no earlier
        // frame to wait for.
        sink.setVideoFrame(videoFrameOf(codeA));
        QCOMPARE(detected.count(), 1);
        QCOMPARE(scanner.lastCode(), QStringLiteral("AAA-1"));

        // Within 380 ms of the last decoded frame nothing is read, even another code.
        now += 379;
        sink.setVideoFrame(videoFrameOf(codeB));
        QCOMPARE(detected.count(), 1);

        // The same code within 1800 ms of its report stays quiet.
        now += 1;
        // This frame comes at 10380 and the next at 10780, which is 380 and 780 ms after the
        // report, so both are repeats.
        sink.setVideoFrame(videoFrameOf(codeA));
        now += 400;
        sink.setVideoFrame(videoFrameOf(codeA));
        QCOMPARE(detected.count(), 1);

        // A different code is reported at once.
        now += 400;
        sink.setVideoFrame(videoFrameOf(codeB));
        QCOMPARE(detected.count(), 2);
        now += 400;
        // At 11580 the first code is reported again although its own last report, at 10000, is
        // only 1,580 ms old: just the latest reported code is held back, and that was the other
        // one.
        sink.setVideoFrame(videoFrameOf(codeA));
        QCOMPARE(detected.count(), 3);

        // After the repeat window the held code is reported again.
        now += 1800;
        // The time is 13380, exactly 1,800 ms after the report at 11580, so the window is already
        // over at its limit.
        sink.setVideoFrame(videoFrameOf(codeA));
        QCOMPARE(detected.count(), 4);
        QCOMPARE(detected.last().at(0).toString(), QStringLiteral("AAA-1"));
    }

    void reactivationReadsAtOnceButKeepsRepeatWindow()
    {
        const QImage codeA = qrImage(QStringLiteral("AAA-1"), 5);
        const QImage codeB = qrImage(QStringLiteral("BBB-2"), 5);
        qint64 now = 5000;
        CameraScanController scanner;
        scanner.setClock([&] { return now; });
        QVideoSink sink;
        scanner.setVideoSink(&sink);
        scanner.setActive(true);
        QSignalSpy detected(&scanner, &CameraScanController::codeDetected);
        sink.setVideoFrame(videoFrameOf(codeA));
        QCOMPARE(detected.count(), 1);

        // Switching off and on ends the wait between frames but does not forget the last reported
        // code.
        scanner.setActive(false);
        scanner.setActive(true);
        now += 10;
        sink.setVideoFrame(videoFrameOf(codeA)); // decoded, but a repeat
        QCOMPARE(detected.count(), 1);
        scanner.setActive(false);
        scanner.setActive(true);
        now += 10;
        // At 5020 this is 10 ms after the previous frame. Without the restart it would fall within
        // the 380 ms wait and go unread.
        sink.setVideoFrame(videoFrameOf(codeB)); // decoded at once
        QCOMPARE(detected.count(), 2);
    }

    // A camera sees no code for much of the time, so unlike a chosen picture such a frame sets no
    // error and sends no failure.
    void framesWithoutCodeAreSilent()
    {
        QImage white(320, 240, QImage::Format_RGB32);
        white.fill(Qt::white);
        CameraScanController scanner;
        QVideoSink sink;
        scanner.setVideoSink(&sink);
        scanner.setActive(true);
        QSignalSpy failed(&scanner, &CameraScanController::decodeFailed);
        QSignalSpy errors(&scanner, &CameraScanController::errorMessageChanged);
        sink.setVideoFrame(videoFrameOf(white));
        // A default frame is invalid and carries no image; it must pass without an error too.
        sink.setVideoFrame(QVideoFrame());
        QCOMPARE(failed.count(), 0);
        QCOMPARE(errors.count(), 0);
    }

    void videoSinkProperty()
    {
        CameraScanController scanner;
        QSignalSpy changed(&scanner, &CameraScanController::videoSinkChanged);
        QSignalSpy detected(&scanner, &CameraScanController::codeDetected);
        // Activated before there is a sink, so the two calls do not depend on one order.
        scanner.setActive(true);

        QVideoSink first;
        scanner.setVideoSink(&first);
        // Setting the same sink again is no change and sends no second signal.
        scanner.setVideoSink(&first);
        QCOMPARE(changed.count(), 1);

        scanner.setVideoSink(nullptr);
        QCOMPARE(changed.count(), 2);
        // The sink is still alive and the controller still active, so silence shows that it was
        // disconnected.
        first.setVideoFrame(videoFrameOf(qrImage(QStringLiteral("X-9"), 5)));
        QCOMPARE(detected.count(), 0);

        auto* second = new QVideoSink;
        scanner.setVideoSink(second);
        // The controller does not own the sink, so it has to notice the deletion and return null
        // instead of a dangling pointer.
        delete second;
        QCOMPARE(scanner.videoSink(), nullptr);
    }

    void absentCameraStaysQuiet()
    {
        // The test is about a machine without a camera; with one, the default camera would have a
        // device.
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has a camera");
        QMediaCaptureSession session;
        QCamera camera;
        QVERIFY(camera.cameraDevice().isNull());
        session.setCamera(&camera);
        QVideoSink sink;
        session.setVideoSink(&sink);

        CameraScanController scanner;
        scanner.setVideoSink(&sink);
        // The controller listens to the sink the capture session feeds, so anything the missing
        // camera caused would reach it.
        scanner.setActive(true);
        QSignalSpy detected(&scanner, &CameraScanController::codeDetected);
        QSignalSpy failed(&scanner, &CameraScanController::decodeFailed);
        camera.start();
        // Polls for up to five seconds and goes on as soon as the camera is inactive.
        QTRY_VERIFY_WITH_TIMEOUT(!camera.isActive(), 5000);
        QCOMPARE(detected.count(), 0);
        QCOMPARE(failed.count(), 0);
        QVERIFY(scanner.errorMessage().isEmpty());
    }

private:
    // Shared by the tests and removed with the test object. File names must stay distinct, and
    // gone.png must not be created, since a row relies on its absence.
    QTemporaryDir m_dir;
};

// Starts a GUI application rather than a plain core one, as the tests use images, video sinks and
// a camera.
QTEST_MAIN(tst_CameraScanController)
#include "tst_CameraScanController.moc"
