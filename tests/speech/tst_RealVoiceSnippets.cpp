/*
 * Checks how an announcement text becomes a list of mp3 snippet names, and how those snippets, cut
 * free of their tags, are joined into one cached sound file. The table-driven tests come first and
 * pin down the wording of amounts and the tag stripping as pure functions. The later tests build
 * on both: they work out the expected bytes from the compiled-in sounds with stripMp3Tags and
 * compare them with what composeRealVoiceAudio wrote. Tests that touch the disk create a
 * TestFolders first, because the cache path must already lie under its folder when the first file
 * is joined.
 */
#include "FileModes.h"
#include "TestFolders.h"
#include "speech/RealVoiceSnippets.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

namespace {

// Order and duplicates are kept, since a snippet list is a playing order: the 1 in 110 appears
// twice.
QStringList mp3(const QStringList& names)
{
    QStringList out;
    for (const QString& name : names)
        out << name + QStringLiteral(".mp3");
    return out;
}

// Splitting happens at ASCII spaces only, so a snippet name may hold full-width punctuation but no
// space. Empty parts are skipped, which makes doubled or trailing spaces harmless.
QStringList words(const char* spaceSeparated)
{
    return mp3(QString::fromUtf8(spaceSeparated).split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

// A resource that cannot be opened gives empty bytes instead of an error, so callers that need the
// sound must check for emptiness.
QByteArray readResource(const QString& name)
{
    QFile file(QStringLiteral(":/assets/sound/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Decoded sample frames of an mp3 file, -1 on a decoder error.
qint64 decodedFrames(const QString& path)
{
    // Decoding is asynchronous: the lambdas below add up frames while the spy's wait runs the
    // event loop, and the total is complete only once finished has arrived.
    QAudioDecoder decoder;
    qint64 frames = 0;
    bool failed = false;
    QObject::connect(&decoder, &QAudioDecoder::bufferReady, [&] { frames += decoder.read().frameCount(); });
    // The class has both a getter and a signal called error, and qOverload picks the signal that
    // carries the error code.
    QObject::connect(&decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), [&] { failed = true; });
    // The spy has to exist before start(), or a finished signal sent early would be missed.
    QSignalSpy finished(&decoder, &QAudioDecoder::finished);
    decoder.setSource(QUrl::fromLocalFile(path));
    decoder.start();
    // Ten seconds without a finished signal count as a failure too, so a stalled decoder also ends
    // in -1.
    if (!finished.wait(10000) || failed)
        return -1;
    return frames;
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with _data has filled in,
// so the column names and types there must match the QFETCH lines. The cache tests share no
// members; each one makes its own folders.
class tst_RealVoiceSnippets : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a text with the exact playing order expected. Most have a payment prefix,
    // then the amount, then 元; the others cover whole sentences, refusals and odd numbers.
    void messageToSnippets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("snippets");

        // 12.5 is 1250 cents: 12 yuan is spoken as 十 2 without a leading 1, and the 0 in the
        // hundredths place is left out after 点 5.
        QTest::newRow("wechat 12.5") << QStringLiteral("微信收款 12.5 元") << words("微信收款 十 2 点 5 元");
        // The 0 in the tenths place must stay here because a 5 follows it; without it the amount
        // would sound like 0.5.
        QTest::newRow("cents only") << QStringLiteral("成功收款 0.05 元") << words("成功收款 0 点 0 5 元");
        QTest::newRow("alipay 100") << QStringLiteral("支付宝收款 100 元") << words("支付宝收款 1 百 元");
        QTest::newRow("110") << QStringLiteral("成功收款 110 元") << words("成功收款 1 百 1 十 元");
        // The two empty places in 1005 are spoken as a single 0.
        QTest::newRow("1005") << QStringLiteral("成功收款 1005 元") << words("成功收款 1 千 0 5 元");
        QTest::newRow("1050") << QStringLiteral("成功收款 1050 元") << words("成功收款 1 千 0 5 十 元");
        // 10010 splits into 1 万 and a rest of 10. The rest is worded as a number of its own, so it
        // is a bare 十 after the 0, unlike the 1 十 inside 1010.
        QTest::newRow("10010") << QStringLiteral("成功收款 10010 元") << words("成功收款 1 万 0 十 元");
        QTest::newRow("10086") << QStringLiteral("成功收款 10086 元") << words("成功收款 1 万 0 8 十 6 元");
        QTest::newRow("20000") << QStringLiteral("成功收款 20000 元") << words("成功收款 2 万 元");
        // 云闪付 has no recording of its own in this mapping and shares the one for 银联.
        QTest::newRow("unionpay quickpass 0") << QStringLiteral("云闪付收款 0 元") << words("银联收款 0 元");
        // Without a number the prefix stands alone, with no 0 and no 元.
        QTest::newRow("no number") << QStringLiteral("微信收款") << words("微信收款");
        QTest::newRow("amount due") << QStringLiteral("本次消费 8 元，请展示付款码")
                                    << words("本次消费 8 元 请展示付款码");
        QTest::newRow("amount due without code") << QStringLiteral("本次消费 8.80 元") << words("本次消费 8 点 8 元");
        QTest::newRow("amount due no amount")
            << QStringLiteral("本次消费，请展示付款码") << words("本次消费 请展示付款码");
        QTest::newRow("reminder") << QStringLiteral("Reminder") << words("Reminder");
        // The digit in this text must not be taken for an amount: an empty list means the recorded
        // voice has nothing to say for it.
        QTest::newRow("group buy refused") << QStringLiteral("团购券核销成功，核销数量1张") << QStringList();
        QTest::newRow("group buy sentence refused") << QStringLiteral("无人值守核销团购券启动成功") << QStringList();
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("blanks") << QStringLiteral("  \t ") << QStringList();
        QTest::newRow("trimmed whole sentence") << QStringLiteral("  请扫码支付 ") << words("请扫码支付");
        // The confirm sentence has a fixed recording, so the 12 元 in the text is not spoken.
        QTest::newRow("confirm on phone")
            << QStringLiteral("请顾客在手机上确认密码或指纹 12 元") << words("请在手机上确认密码或指纹");
        // This text does not reach the fixed confirm recording; like Reminder, it becomes its own
        // file name.
        QTest::newRow("two of three confirm words")
            << QStringLiteral("请输入密码确认") << QStringList { QStringLiteral("请输入密码确认.mp3") };
        // The first number in the text is the one announced.
        QTest::newRow("first number wins") << QStringLiteral("3号机微信收款 12 元") << words("微信收款 3 元");
        // The third decimal is cut off, so 0.005 comes to 0 cents and neither 点 nor a decimal
        // digit is spoken.
        QTest::newRow("rounding half up") << QStringLiteral("微信收款 0.005 元") << words("微信收款 0 元");
        QTest::newRow("one decimal") << QStringLiteral("支付宝收款 7.1 元") << words("支付宝收款 7 点 1 元");
        QTest::newRow("point without decimals") << QStringLiteral("成功收款 12. 元") << words("成功收款 十 2 元");
        // Reading stops at the second point: 1.2 is announced and the 3 is dropped.
        QTest::newRow("second point") << QStringLiteral("成功收款 1.2.3 元") << words("成功收款 1 点 2 元");
        // Only ASCII digits make the amount: full-width ones are skipped over.
        QTest::newRow("full-width digits") << QStringLiteral("成功收款 １２ 元 3") << words("成功收款 3 元");
        QTest::newRow("third decimal ignored") << QStringLiteral("成功收款 1.239 元") << words("成功收款 1 点 2 3 元");
        QTest::newRow("terminal prefix") << QStringLiteral("前台收款成功 66 元") << words("成功收款 6 十 6 元");
        QTest::newRow("payment succeeded") << QStringLiteral("支付成功 15 元") << words("成功收款 十 5 元");
        QTest::newRow("digital yuan") << QStringLiteral("数字人民币收款 9 元") << words("数字货币收款 9 元");
        // Both wallets are named in the text, and the check for 微信 wins.
        QTest::newRow("wechat before alipay") << QStringLiteral("微信支付宝 1 元") << words("微信收款 1 元");
        // 2147483647 cents is the largest signed 32-bit value. The yuan part splits into 2147
        // before 万 and 4836 after it, followed by 4 and 7 for the cents.
        QTest::newRow("largest cents") << QStringLiteral("成功收款 21474836.47 元")
                                       << words("成功收款 2 千 1 百 4 十 7 万 4 千 8 百 3 十 6 点 4 7 元");
        // One cent more no longer fits, and the amount is left out while the prefix is still
        // spoken, so no wrapped or cut number is heard.
        QTest::newRow("beyond 32-bit cents") << QStringLiteral("成功收款 21474836.48 元") << words("成功收款");
        QTest::newRow("huge number") << QStringLiteral("成功收款 99999999999999999999 元") << words("成功收款");
        // A text with a slash must not fall through to being used as a file name, or it could lead
        // out of the sound folder.
        QTest::newRow("path is never a snippet") << QStringLiteral("../brand/app-icon") << QStringList();
        QTest::newRow("backslash is never a snippet") << QStringLiteral("..\\x") << QStringList();
    }

    void messageToSnippets()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, snippets);
        QCOMPARE(realVoiceSnippetsForMessage(text), snippets);
    }

    // A group is the part of a number before or after 万, from 1 to 9999. Zero and negative values
    // give an empty list, which leaves it to the caller to speak a 0.
    void thousandsGroup_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QStringList>("snippets");
        QTest::newRow("0") << 0 << QStringList();
        QTest::newRow("-5") << -5 << QStringList();
        QTest::newRow("7") << 7 << words("7");
        // A number from 10 to 19 starts with 十 alone; the 1 is spoken only when something stands
        // before it, as in 110.
        QTest::newRow("10") << 10 << words("十");
        QTest::newRow("19") << 19 << words("十 9");
        QTest::newRow("20") << 20 << words("2 十");
        QTest::newRow("101") << 101 << words("1 百 0 1");
        QTest::newRow("110") << 110 << words("1 百 1 十");
        QTest::newRow("111") << 111 << words("1 百 1 十 1");
        QTest::newRow("1000") << 1000 << words("1 千");
        QTest::newRow("1001") << 1001 << words("1 千 0 1");
        // The skipped hundreds give one 0, and the tens digit keeps its 1 because it does not open
        // the group.
        QTest::newRow("1010") << 1010 << words("1 千 0 1 十");
        QTest::newRow("1100") << 1100 << words("1 千 1 百");
        QTest::newRow("1101") << 1101 << words("1 千 1 百 0 1");
        QTest::newRow("9999") << 9999 << words("9 千 9 百 9 十 9");
    }

    void thousandsGroup()
    {
        QFETCH(int, n);
        QFETCH(QStringList, snippets);
        QCOMPARE(thousandsGroupSnippets(n), snippets);
    }

    // Numbers are divided by 10000: the quotient is worded as a group, then 万, then the rest.
    // Unlike a bare group, zero or less is spoken as 0.
    void yuan_data()
    {
        QTest::addColumn<qint64>("yuan");
        QTest::addColumn<QStringList>("snippets");
        QTest::newRow("0") << qint64(0) << words("0");
        QTest::newRow("negative") << qint64(-3) << words("0");
        QTest::newRow("10000") << qint64(10000) << words("1 万");
        QTest::newRow("10001") << qint64(10001) << words("1 万 0 1");
        // The rest, 999, is below 1000, so a 0 marks the empty thousands place before it. In the
        // next row the rest is exactly 1000 and needs none.
        QTest::newRow("10999") << qint64(10999) << words("1 万 0 9 百 9 十 9");
        QTest::newRow("11000") << qint64(11000) << words("1 万 1 千");
        QTest::newRow("100000") << qint64(100000) << words("十 万");
        QTest::newRow("100005") << qint64(100005) << words("十 万 0 5");
        QTest::newRow("2000050") << qint64(2000050) << words("2 百 万 0 5 十");
        // 10100000 is 1010 times 10000 with no rest, so the list ends at 万 and no closing 0 is
        // added.
        QTest::newRow("10100000") << qint64(10100000) << words("1 千 0 1 十 万");
    }

    void yuan()
    {
        QFETCH(qint64, yuan);
        QFETCH(QStringList, snippets);
        QCOMPARE(yuanSnippets(yuan), snippets);
    }

    // Cents are split by 100 into yuan and two decimals. Both decimals zero drop the 点, and a zero
    // in the last place is dropped alone: 120 gives 1 点 2, while 1 gives 0 点 0 1.
    void amount_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QStringList>("snippets");
        QTest::newRow("0") << qint64(0) << words("0 元");
        QTest::newRow("1 cent") << qint64(1) << words("0 点 0 1 元");
        QTest::newRow("10 cents") << qint64(10) << words("0 点 1 元");
        QTest::newRow("99 cents") << qint64(99) << words("0 点 9 9 元");
        QTest::newRow("1.00") << qint64(100) << words("1 元");
        QTest::newRow("1.20") << qint64(120) << words("1 点 2 元");
        QTest::newRow("negative is zero") << qint64(-120) << words("0 元");
    }

    void amount()
    {
        QFETCH(qint64, cents);
        QFETCH(QStringList, snippets);
        QCOMPARE(amountSnippets(cents), snippets);
    }

    // Values outside 0 to 9 are pulled to the nearest end, so the result names a digit file
    // whatever number comes in.
    void digitClamped()
    {
        QCOMPARE(digitSnippet(-1), QStringLiteral("0.mp3"));
        QCOMPARE(digitSnippet(4), QStringLiteral("4.mp3"));
        QCOMPARE(digitSnippet(12), QStringLiteral("9.mp3"));
    }

    void prefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        // 收款 by itself names no payment method and no success, so the result is an empty string.
        QTest::newRow("none") << QStringLiteral("收款 5 元") << QString();
        QTest::newRow("unionpay") << QStringLiteral("银联到账") << QStringLiteral("银联收款.mp3");
        QTest::newRow("digital currency") << QStringLiteral("数字货币") << QStringLiteral("数字货币收款.mp3");
        // The text matches both the wallet and the success wording; the wallet is the more telling
        // one and has to be tried first.
        QTest::newRow("alipay before success") << QStringLiteral("支付宝支付成功") << QStringLiteral("支付宝收款.mp3");
        QTest::newRow("success") << QStringLiteral("收款成功") << QStringLiteral("成功收款.mp3");
    }

    void prefix()
    {
        QFETCH(QString, text);
        QFETCH(QString, file);
        QCOMPARE(paymentPrefixSnippet(text), file);
    }

    void stripTags_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("frames");
        const QByteArray body(300, 'F');
        // An ID3v1 tag is the last 128 bytes of a file: the 3 letters TAG and 125 bytes of data.
        const QByteArray v1 = QByteArray("TAG") + QByteArray(125, 'x');
        // Tag size 0x81 = 1<<7 | 1 in synchsafe form.
        const QByteArray v2 = QByteArray("ID3\x03\x00\x00\x00\x00\x01\x01", 10) + QByteArray(129, 't');
        // The explicit length of 10 is needed because the header holds zero bytes that would end a
        // C string. Flag 0x10 announces a 10-byte footer that the size field does not count, so
        // size 2 means 2 + 10 = 12 bytes after the header.
        const QByteArray v2Footer = QByteArray("ID3\x04\x00\x10\x00\x00\x00\x02", 10) + QByteArray(12, 't');
        QTest::newRow("plain") << body << body;
        QTest::newRow("id3v2") << v2 + body << body;
        QTest::newRow("id3v1") << body + v1 << body;
        QTest::newRow("both") << v2 + body + v1 << body;
        QTest::newRow("footer flag") << v2Footer + body << body;
        QTest::newRow("tag only") << v2 << QByteArray();
        // Four 0x7f bytes give the largest size, 2^28 - 1, far past the 300 bytes that follow. The
        // tag then swallows everything, and the result is empty rather than a read past the end.
        QTest::newRow("tag larger than file")
            << QByteArray("ID3\x03\x00\x00\x7f\x7f\x7f\x7f", 10) + body << QByteArray();
        // Six bytes cannot hold a 10-byte header, so the letters ID3 alone do not make a tag.
        QTest::newRow("short id3 text") << QByteArray("ID3abc") << QByteArray("ID3abc");
        // The total is 128 bytes, but TAG starts at byte 100 instead of at the start of the last
        // 128, so nothing is cut.
        QTest::newRow("v1 without room") << QByteArray(100, 'F') + v1.left(28) << QByteArray(100, 'F') + v1.left(28);
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void stripTags()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, frames);
        QCOMPARE(stripMp3Tags(bytes), frames);
    }

    // Every snippet the mapping can ask for is compiled in.
    void snippetLibraryComplete()
    {
        QStringList names;
        for (int d = 0; d <= 9; ++d)
            names << digitSnippet(d);
        // The adjacent literals are joined into one string, so each piece but the last must end in
        // a space or two names would run together.
        names << words("十 百 千 万 点 元 微信收款 支付宝收款 银联收款 数字货币收款 成功收款 本次消费 请展示付款码 "
                       "请在手机上确认密码或指纹 Reminder tip 请扫码支付 感谢使用移动支付欢迎下次光临 "
                       "感谢使用移动支付请欢迎下次光临 您收到一条客户反馈信息，请及时处理并联系客户 "
                       "有新的商户投诉单，请查看并反馈给商户处理 欢迎使用NorvalyTillmoro，祝老板生意兴隆");
        for (const QString& name : std::as_const(names)) {
            const QByteArray bytes = readResource(name);
            // Checking the stripped bytes catches a resource that is missing as well as one that
            // holds nothing but tags.
            QVERIFY2(!stripMp3Tags(bytes).isEmpty(), qPrintable(name));
        }
    }

    // Announcements that share their first snippets, joined one after another and in between
    // others: each file still carries exactly its own snippets and is named by the hash of its bytes.
    void filesSharingBeginningsAreNamedByTheirOwnBytes()
    {
        TestFolders folders;
        // 12 and 12.3 part after the 2, and 1234.5 and 1234.56 only after the 5. 1234.56 is listed
        // twice on purpose, with another amount joined in between.
        const QStringList texts { QStringLiteral("成功收款 12 元"), QStringLiteral("成功收款 1234.5 元"),
            QStringLiteral("微信收款 12 元"), QStringLiteral("成功收款 1234.56 元"), QStringLiteral("成功收款 1 元"),
            QStringLiteral("成功收款 12.3 元"), QStringLiteral("成功收款 1234.56 元"), QStringLiteral("成功收款") };
        QSet<QString> paths;
        for (const QString& text : texts) {
            const QStringList names = realVoiceSnippetsForMessage(text);
            QByteArray expected;
            for (const QString& name : names)
                expected += stripMp3Tags(readResource(name));
            const QString path = composeRealVoiceAudio(names);
            QVERIFY2(!path.isEmpty(), qPrintable(text));
            QFile joined(path);
            QVERIFY(joined.open(QIODevice::ReadOnly));
            QCOMPARE(joined.readAll(), expected);
            // The name is the SHA-256 of the joined bytes in hex, so equal announcements meet in
            // one file and different ones cannot overwrite each other.
            QCOMPARE(QFileInfo(path).fileName(),
                QString::fromLatin1(QCryptographicHash::hash(expected, QCryptographicHash::Sha256).toHex()) + ".mp3");
            paths.insert(path);
        }
        // Eight texts give seven files, as the repeated 1234.56 returns the path it had before.
        QCOMPARE(paths.size(), texts.size() - 1);
    }

    void composeJoinsStrippedSnippetsAndCaches()
    {
        TestFolders folders;
        const QStringList names = words("成功收款 1 千 0 5 元");
        QByteArray expected;
        for (const QString& name : names)
            expected += stripMp3Tags(readResource(name));

        const QString path = composeRealVoiceAudio(names);
        QVERIFY(!path.isEmpty());
        QVERIFY(path.startsWith(folders.cacheHome()));
        QCOMPARE(QFileInfo(path).dir().dirName(), QStringLiteral("combined"));
        QFile joined(path);
        QVERIFY(joined.open(QIODevice::ReadOnly));
        const QByteArray bytes = joined.readAll();
        QCOMPARE(bytes, expected);
        // Tags must go from each part, not just from the first, or they would sit between the
        // frames in the middle of the stream.
        QVERIFY(!bytes.contains("ID3"));
        QCOMPARE(QFileInfo(path).fileName(),
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + ".mp3");
        joined.close();

        // A second call reuses the file as it is.
        const QDateTime written = QFileInfo(path).lastModified();
        // The pause makes a rewrite visible, since a file written again at once could carry the
        // same time stamp.
        QTest::qWait(20);
        QCOMPARE(composeRealVoiceAudio(names), path);
        QCOMPARE(QFileInfo(path).lastModified(), written);
        // Exactly one file also shows that no temporary file was left beside it.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files).size(), 1);

        // A file of the wrong size is rewritten.
        QVERIFY(joined.open(QIODevice::WriteOnly | QIODevice::Truncate));
        joined.write("broken");
        joined.close();
        QCOMPARE(composeRealVoiceAudio(names), path);
        QCOMPARE(QFileInfo(path).size(), qint64(expected.size()));
    }

    // What was announced stays with this user: new joined files are owner-only whatever the umask,
    // and those an earlier build left readable are narrowed when the folder is first listed.
    void joinedFilesAreOwnerOnly()
    {
        // With umask 022 a plain new file gets 0644, which the check on the earlier file relies on
        // whatever the caller's own umask is.
        const ScopedUmask umask(022);
        TestFolders folders;
        const QString folder
            = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/sound/combined");
        QVERIFY(folder.startsWith(folders.cacheHome()));
        QVERIFY(QDir().mkpath(folder));
        // 64 hex characters and .mp3 have the shape of a SHA-256 name, so the cache takes this
        // file for one of its own.
        const QString earlier = folder + QLatin1Char('/') + QString(64, QLatin1Char('a')) + QStringLiteral(".mp3");
        QFile file(earlier);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("frames");
        file.close();
        QCOMPARE(fileMode(earlier), 0644);

        const QString path = composeRealVoiceAudio(words("成功收款 7 元"));
        QVERIFY(!path.isEmpty());
        QCOMPARE(QFileInfo(path).path(), folder);
        QCOMPARE(fileMode(path), 0600);
        // The earlier file was never asked for; joining a different announcement was enough to
        // narrow it.
        QCOMPARE(fileMode(earlier), 0600);
    }

    // The joined file is one playable stream as long as its parts together.
    void joinedFileDecodesWhole()
    {
        TestFolders folders;
        const QStringList names = words("微信收款 十 2 点 5 元");
        qint64 partsFrames = 0;
        for (const QString& name : names) {
            // Each part goes through the same composing step on its own, so both sides of the
            // comparison are free of tags.
            const QString single = composeRealVoiceAudio({ name });
            QVERIFY(!single.isEmpty());
            const qint64 frames = decodedFrames(single);
            QVERIFY2(frames > 0, qPrintable(name));
            partsFrames += frames;
        }
        const qint64 joinedFrames = decodedFrames(composeRealVoiceAudio(names));
        QVERIFY(joinedFrames > 0);
        // A decoder may add or trim a few samples at the ends of a stream, so the lengths need
        // only agree within 5 percent: for 100000 frames the difference must stay below 5000.
        QVERIFY2(qAbs(joinedFrames - partsFrames) < partsFrames / 20,
            qPrintable(QStringLiteral("joined %1 parts %2").arg(joinedFrames).arg(partsFrames)));
    }

    void composeFailures()
    {
        TestFolders folders;
        // The expected warning has to be registered before the call, and the test fails if it does
        // not come.
        QTest::ignoreMessage(QtWarningMsg, "Real voice sound file missing: :/assets/sound/没有这个.mp3");
        QVERIFY(composeRealVoiceAudio(words("成功收款 没有这个")).isEmpty());

        QTest::ignoreMessage(
            QtWarningMsg, "Real voice sound file has no playable mp3 frames: :/assets/sound/tags-only.mp3");
        // One good part does not help: a single part without frames makes the whole result empty,
        // so no shortened announcement is played.
        QVERIFY(composeRealVoiceAudio({ QStringLiteral("1.mp3"), QStringLiteral("tags-only.mp3") }).isEmpty());

        QVERIFY(composeRealVoiceAudio({}).isEmpty());
        const QString combined = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/sound/combined";
        // None of the failed calls may leave a partial file. A folder that was never made lists as
        // empty too, so the check holds either way.
        QCOMPARE(QDir(combined).entryList(QDir::Files).size(), 0);
    }

    void unwritableCacheFolder()
    {
        TestFolders folders;
        const QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // Only the parent is made, which leaves the name of the cache folder itself free for the
        // blocking file.
        QVERIFY(QDir().mkpath(QFileInfo(root).path()));
        // A file where the cache folder should be.
        QFile blocker(root);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::ignoreMessage(
            QtWarningMsg, qPrintable(QStringLiteral("Real voice cache directory unavailable: ") + root));
        QVERIFY(composeRealVoiceAudio(words("1")).isEmpty());
    }

    // The joined-file cache stays within its limits, dropping what was used longest ago;
    // reusing a file counts as a use, and files that are not joined files stay.
    void cacheDropsTheLeastRecentlyUsed_data()
    {
        QTest::addColumn<bool>("byBytes");
        QTest::newRow("file count") << false;
        QTest::newRow("bytes") << true;
    }

    void cacheDropsTheLeastRecentlyUsed()
    {
        QFETCH(bool, byBytes);
        TestFolders folders;
        const QList<QStringList> amounts { words("成功收款 1 元"), words("成功收款 2 元"), words("成功收款 3 元"),
            words("成功收款 4 元") };
        RealVoiceCacheLimits unlimited;
        unlimited.maxFiles = 100;
        const auto joinedSize = [](const QStringList& names) {
            qint64 size = 0;
            for (const QString& name : names)
                size += stripMp3Tags(readResource(name)).size();
            return size;
        };
        QStringList paths;
        for (qsizetype i = 0; i < 3; ++i) {
            paths << composeRealVoiceAudio(amounts.at(i), unlimited);
            QVERIFY(!paths.last().isEmpty());
            // Used a minute apart, the first longest ago.
            QFile file(paths.last());
            // Setting a file time works only on an open file. The offsets are -180, -120 and -60
            // seconds, all in the past, so a file used during the test counts as newer.
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(
                file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-180 + 60 * i), QFileDevice::FileAccessTime));
        }
        const QString folder = QFileInfo(paths.first()).path();
        // The name is not a hash, so this file must neither be deleted nor counted: with it, the
        // folder ends up holding four files under a limit of three.
        QFile foreign(folder + QStringLiteral("/notes.mp3"));
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.close();

        // The oldest is said again, so the second is now the least recently used.
        QCOMPARE(composeRealVoiceAudio(amounts.at(0), unlimited), paths.at(0));
        RealVoiceCacheLimits limits;
        // Just one limit is made tight in each row, and the other is set too high to matter. In
        // the count row the fourth file exceeds the limit of 3, so one has to go.
        limits.maxFiles = byBytes ? 100 : 3;
        // Room for all but the second.
        limits.maxBytes = byBytes ? joinedSize(amounts.at(0)) + joinedSize(amounts.at(2)) + joinedSize(amounts.at(3))
                                  : qint64(1) << 40;
        const QString fourth = composeRealVoiceAudio(amounts.at(3), limits);
        QVERIFY(!fourth.isEmpty());

        QVERIFY(QFile::exists(paths.at(0)));
        QVERIFY(!QFile::exists(paths.at(1)));
        QVERIFY(QFile::exists(paths.at(2)));
        QVERIFY(QFile::exists(fourth));
        QVERIFY(foreign.exists());
        // Said again after it was dropped, it is joined anew.
        QCOMPARE(composeRealVoiceAudio(amounts.at(1), unlimited), paths.at(1));
        QVERIFY(QFile::exists(paths.at(1)));
    }

    // Past its cap the cache drops a tenth more than it must, oldest first, so that the
    // next new files join without dropping any; a file used again counts as new.
    void cacheDropsInBatchesPastItsCap()
    {
        TestFolders folders;
        RealVoiceCacheLimits limits;
        // A tenth of 20 is 2, so going past the cap should bring the folder down to 18 files.
        limits.maxFiles = 20;
        const auto said = [&limits](int yuan) {
            return composeRealVoiceAudio(
                realVoiceSnippetsForMessage(QStringLiteral("成功收款 %1 元").arg(yuan)), limits);
        };
        QStringList paths;
        for (int i = 1; i <= limits.maxFiles; ++i)
            paths << said(i);
        // A failed join returns an empty path, which would show up in this list.
        QVERIFY(!paths.contains(QString()));
        const QString folder = QFileInfo(paths.first()).path();
        const auto fileCount = [&folder] { return QDir(folder).entryList(QDir::Files).size(); };
        QCOMPARE(fileCount(), 20);
        // The first is said again, so the second is now the least recently used.
        QCOMPARE(said(1), paths.first());

        const QString past = said(21);
        QVERIFY(!past.isEmpty());
        // The new file makes 21, and three are dropped to reach 18.
        QCOMPARE(fileCount(), 18);
        // Index i holds the announcement for i + 1 yuan, so 2, 3 and 4 yuan are gone, while 1 yuan
        // was saved by its second use.
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(!QFile::exists(paths.at(i)), qPrintable(QString::number(i)));
        QVERIFY(QFile::exists(paths.first()));
        QVERIFY(QFile::exists(paths.at(4)));
        QVERIFY(QFile::exists(past));

        QVERIFY(!said(22).isEmpty());
        QVERIFY(!said(23).isEmpty());
        // 18 files and two new ones reach the cap without passing it, so nothing is dropped, not
        // even the oldest one left.
        QCOMPARE(fileCount(), 20);
        QVERIFY(QFile::exists(paths.at(4)));
    }

    void combinedFileCannotBeWritten()
    {
        TestFolders folders;
        // The first call is only there to learn the path, which follows from the bytes of the
        // snippet. The file must then be removed before a folder can take its name.
        const QString first = composeRealVoiceAudio(words("1"));
        QVERIFY(QFile::remove(first));
        // A folder in place of the file.
        QVERIFY(QDir().mkpath(first));
        QTest::ignoreMessage(
            QtWarningMsg, qPrintable(QStringLiteral("Real voice combined file cannot be written: ") + first));
        QVERIFY(composeRealVoiceAudio(words("1")).isEmpty());
    }
};

// The decoding test waits on an event loop, which needs the application object this macro creates.
QTEST_MAIN(tst_RealVoiceSnippets)
#include "tst_RealVoiceSnippets.moc"
