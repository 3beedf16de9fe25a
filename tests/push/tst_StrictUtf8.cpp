/*
 * Checks decodeStrictUtf8() on hand-picked byte strings and on random mixtures, with Qt's own
 * decoder as the second opinion. byQt() puts Qt's result into the same optional form: text when
 * the bytes are valid, nothing when they are not. decodes() holds both decoders to the verdict of
 * a table row, so a wrong row fails too, while agreesWithQtOnMixedBytes() has no verdicts and asks
 * just that the two agree.
 */
#include "push/StrictUtf8.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

// The message decoder against Qt's own strict decoding of the same bytes.

namespace {

std::optional<QString> byQt(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of a state kept for a next
    // call; ConvertInitialBom keeps a leading byte-order mark as U+FEFF, which Qt would otherwise
    // drop.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode() returns a lazy result; building the QString runs it, so hasError() has to be asked
    // afterwards.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

class tst_StrictUtf8 : public QObject {
    Q_OBJECT
private slots:
    void decodes_data();
    void decodes();
    void agreesWithQtOnMixedBytes();
};

void tst_StrictUtf8::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ascii shorter than a block") << QByteArray("payment 12") << true;
    // The block widening must stop at the first non-ASCII byte wherever it falls.
    QTest::newRow("cjk at byte 15") << QByteArray(15, 'a') + "收款" + QByteArray(20, 'b') << true;
    QTest::newRow("cjk at byte 16") << QByteArray(16, 'a') + "收款" + QByteArray(17, 'b') << true;
    QTest::newRow("cjk at byte 17") << QByteArray(17, 'a') + "收款" << true;
    QTest::newRow("cjk at byte 31") << QByteArray(31, 'a') + "收款" + QByteArray(40, 'b') << true;
    QTest::newRow("cjk at byte 32") << QByteArray(32, 'a') + "收款" + QByteArray(33, 'b') << true;
    // The second ASCII run starts at byte 51 (48 + 3), off a 16-byte boundary.
    QTest::newRow("cjk at byte 48") << QByteArray(48, 'a') + "收" + QByteArray(64, 'b') + "款" << true;
    QTest::newRow("bad byte after two wide blocks") << QByteArray(64, 'a') + "\xFF" + QByteArray(40, 'b') << false;
    QTest::newRow("two-byte") << QByteArray("caf\xC3\xA9") << true;
    QTest::newRow("leading byte-order mark kept") << QByteArray("\xEF\xBB\xBF{}") << true;
    QTest::newRow("inner byte-order mark kept") << QByteArray("{\xEF\xBB\xBF}") << true;
    QTest::newRow("emoji as a surrogate pair") << QByteArray("\xF0\x9F\x98\x80!") << true;
    QTest::newRow("last code point") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("noncharacters") << QByteArray("\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xB7\x90") << true;
    QTest::newRow("last before surrogates") << QByteArray("\xED\x9F\xBF") << true;
    QTest::newRow("byte 0xFF") << QByteArray("ok\xFF") << false;
    QTest::newRow("stray continuation") << QByteArray(20, 'a') + "\x80" << false;
    QTest::newRow("overlong two-byte C0") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("overlong two-byte C1") << QByteArray("\xC1\xBF") << false;
    // Would give U+07FF, which fits in two bytes; the four-byte row below gives U+FFFF, which fits
    // in three.
    QTest::newRow("overlong three-byte") << QByteArray("\xE0\x9F\xBF") << false;
    QTest::newRow("overlong four-byte") << QByteArray("\xF0\x8F\xBF\xBF") << false;
    QTest::newRow("surrogate half") << QByteArray("\xED\xA0\x80") << false;
    // 0x100000 + 0x10000 = U+110000, one past the last code point accepted above.
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("lead F5") << QByteArray("\xF5\x80\x80\x80") << false;
    QTest::newRow("cut at the end") << QByteArray("ok\xE4\xBD") << false;
    QTest::newRow("cut before ascii") << QByteArray("\xE4\xBDok") << false;
    QTest::newRow("cut four-byte") << QByteArray("\xF0\x9F\x98") << false;
}

void tst_StrictUtf8::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    const std::optional<QString> text = decodeStrictUtf8(bytes);
    QCOMPARE(text.has_value(), valid);
    QCOMPARE(byQt(bytes).has_value(), valid);
    if (valid)
        QCOMPARE(*text, *byQt(bytes));
}

void tst_StrictUtf8::agreesWithQtOnMixedBytes()
{
    // Pieces that meet every branch, with random bytes and cuts between them.
    const QList<QByteArray> pieces { "a", "\xC3\xA9", "\xE4\xBD\xA0", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF",
        "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", QByteArray(23, 'x') };
    // The fixed seed makes a failing mixture come back on the next run.
    QRandomGenerator rng(20261216u);
    for (int i = 0; i < 50000; ++i) {
        QByteArray bytes;
        const int count = int(rng.bounded(30));
        for (int j = 0; j < count; ++j) {
            // With nine pieces k runs from 0 to 9, and 9 stands for one random byte.
            const int k = int(rng.bounded(int(pieces.size()) + 1));
            bytes += k < pieces.size() ? pieces.at(k) : QByteArray(1, char(rng.bounded(256)));
        }
        // Cuts off at least one byte, as the new length is 0 to size - 1. Empty input is left out
        // because bounded() needs a range above zero.
        if (rng.bounded(3) == 0 && !bytes.isEmpty())
            bytes.truncate(rng.bounded(int(bytes.size())));
        const std::optional<QString> expected = byQt(bytes);
        const std::optional<QString> actual = decodeStrictUtf8(bytes);
        // Two empty optionals are equal, so this catches a differing verdict as well as differing
        // text.
        if (expected != actual)
            QFAIL(qPrintable(QStringLiteral("differs from Qt on %1").arg(QString::fromLatin1(bytes.toHex()))));
    }
}

QTEST_GUILESS_MAIN(tst_StrictUtf8)
#include "tst_StrictUtf8.moc"
