/*
 * Checks the wake-word rules from typed text to the files a keyword spotter reads: splitting and
 * validating a list, turning characters into pinyin tokens, choosing and writing the keyword
 * files, loading the model's token list and building a WAV header. Most tests come in pairs, where
 * a _data slot fills a table and Qt Test runs the slot of the same name once for each row. Tests
 * that touch the disk make their own temporary folder, so they share no state and can run in any
 * order. Expected messages are compared as exact text or by their start, so rewording one in the
 * code under test means changing it here too.
 */
#include "voice/PinyinTokenTable.h"
#include "voice/WakeWordKeywords.h"
#include "voiceworker/SherpaOnnxConfig.h"

#include <QAudioFormat>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace WakeWordKeywords;

namespace {

// A file that cannot be opened gives a marker instead of an empty array, so a comparison can tell
// a missing file from an empty one.
QByteArray readKeywordFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A word's keyword line: its characters' tokens, then "@" and the word.
QString keywordLineOf(const QString& word)
{
    // For 你好 this gives "n ǐ h ǎo @你好". A character without a reading adds an empty string, which
    // the join turns into a leading or doubled space; presetKeywordFiles looks for exactly that.
    QStringList tokens;
    for (const QChar c : word)
        tokens.append(PinyinTokenTable::lookup(c));
    return QStringLiteral("%1 @%2").arg(tokens.join(QLatin1Char(' ')), word);
}

} // namespace

// The custom wake-word rules, the character table and the keyword files written from them.
class tst_WakeWordKeywords : public QObject {
    Q_OBJECT

private slots:
    // The label is the word group that opens each message. On failure the words column still holds
    // what was accepted before the offending word, so the rows also fix how far the check gets
    // before it gives up.
    void validation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("words"); // what the list holds afterwards
        QTest::addColumn<QString>("error");
        const QString pay = QStringLiteral("收款");
        const QString coupon = QStringLiteral("核销");

        // No words at all is a valid answer: leaving the field blank means an empty list, not an
        // error.
        QTest::newRow("blank") << QStringLiteral("  \t ") << pay << true << QStringList {} << QString();
        // The ASCII comma and the full-width one both separate words, and the blank pieces between
        // them are dropped instead of being reported as too short.
        QTest::newRow("commas only") << QStringLiteral(",，, ，") << pay << true << QStringList {} << QString();
        // White space is removed inside a word as well as around it, so the third piece, 老板 核销, is
        // stored as 老板核销.
        QTest::newRow("both commas and white space inside a word")
            << QStringLiteral("老板收款，店长收款, 老板 核销") << pay << true
            << QStringList { QStringLiteral("老板收款"), QStringLiteral("店长收款"), QStringLiteral("老板核销") }
            << QString();
        // Five is the largest count allowed; the next row goes one over.
        QTest::newRow("five words") << QStringLiteral("一二三,二三四,三四五,四五六,五六七") << coupon << true
                                    << QStringList { QStringLiteral("一二三"), QStringLiteral("二三四"),
                                           QStringLiteral("三四五"), QStringLiteral("四五六"),
                                           QStringLiteral("五六七") }
                                    << QString();
        // The first word, 一二, would fail for its length, yet the message is about the count. The
        // number of words is therefore checked before any single word, and the list stays empty.
        QTest::newRow("six words, one too short, counted first")
            << QStringLiteral("一二,二三四,三四五,四五六,五六七,六七八") << coupon << false << QStringList {}
            << QStringLiteral("核销唤醒词最多支持 5 个");
        // The first word passes and stays in the list, and the second, one character under the
        // minimum of three, stops the check.
        QTest::newRow("two characters") << QStringLiteral("老板收款,收款") << pay << false
                                        << QStringList { QStringLiteral("老板收款") }
                                        << QStringLiteral("收款唤醒词“收款”太短，至少需要 3 个汉字");
        // Both ends of the allowed length, 3 and 12, are inside the range.
        QTest::newRow("three and twelve characters")
            << QStringLiteral("收钱了,一二三四五六七八九十百千") << pay << true
            << QStringList { QStringLiteral("收钱了"), QStringLiteral("一二三四五六七八九十百千") } << QString();
        QTest::newRow("thirteen characters")
            << QStringLiteral("一二三四五六七八九十百千万") << pay << false << QStringList {}
            << QStringLiteral("收款唤醒词“一二三四五六七八九十百千万”太长，最多 12 个汉字");
        // A word is compared with the presets of both groups, whichever label it is typed under.
        // Here a coupon preset is refused in the payment list, and the next row shows the reverse.
        QTest::newRow("a group-buy preset typed as a payment word")
            << QStringLiteral("团购核销") << pay << false << QStringList {}
            << QStringLiteral("收款唤醒词“团购核销”和系统预设重复，请换一个");
        QTest::newRow("a payment preset typed as a coupon word")
            << QStringLiteral("老板核销,掌柜收银") << coupon << false << QStringList { QStringLiteral("老板核销") }
            << QStringLiteral("核销唤醒词“掌柜收银”和系统预设重复，请换一个");
        // The two spellings differ only by a space, so the duplicate shows up only if white space
        // is removed before the comparison. The first copy stays in the list.
        QTest::newRow("the same word twice")
            << QStringLiteral("老板收款，老板 收款") << pay << false << QStringList { QStringLiteral("老板收款") }
            << QStringLiteral("收款唤醒词“老板收款”重复");
        // Four characters long, so the length rule lets it through and the character rule has to
        // catch the 8.
        QTest::newRow("a digit") << QStringLiteral("收款8元") << pay << false << QStringList {}
                                 << QStringLiteral("收款唤醒词“收款8元”只能使用中文，暂不支持字符“8”");
        QTest::newRow("a Latin letter, named before a later digit")
            << QStringLiteral("老板a收款1") << pay << false << QStringList {}
            << QStringLiteral("收款唤醒词“老板a收款1”只能使用中文，暂不支持字符“a”");
        // 〇 is U+3007, while the block of unified ideographs starts at U+4E00, so it is refused
        // although it is read as a Chinese numeral.
        QTest::newRow("ideographic zero is no ideograph of the block")
            << QStringLiteral("老板〇号") << coupon << false << QStringList {}
            << QStringLiteral("核销唤醒词“老板〇号”只能使用中文，暂不支持字符“〇”");
        // The full stop is not a separator: the text stays one word and is refused for the
        // character, not split into 老板 and 收款.
        QTest::newRow("punctuation") << QStringLiteral("老板。收款") << pay << false << QStringList {}
                                     << QStringLiteral("收款唤醒词“老板。收款”只能使用中文，暂不支持字符“。”");
    }
    void validation()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(bool, valid);
        QFETCH(QStringList, words);
        QFETCH(QString, error);
        // Both outputs start with recognisable content. The list must be replaced even when the
        // check fails or finds nothing, while the message may be written only on failure.
        QStringList out { QStringLiteral("left over") };
        QString message = QStringLiteral("untouched");
        QCOMPARE(validateWakeWordList(text, label, presetWakeWords(), out, &message), valid);
        QCOMPARE(out, words);
        QCOMPARE(message, valid ? QStringLiteral("untouched") : error);
        // Without a message output the answer is the same.
        QCOMPARE(validateWakeWordList(text, label, presetWakeWords(), out), valid);
    }

    // An empty tokens column means the character has no reading. Otherwise the initial and the
    // final are separated by one space, and a syllable without an initial is a single token.
    void lookup_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("tokens");
        QTest::newRow("了, neutral tone, overridden") << QStringLiteral("了") << QStringLiteral("l e");
        QTest::newRow("啦, overridden") << QStringLiteral("啦") << QStringLiteral("l a");
        QTest::newRow("长, overridden") << QStringLiteral("长") << QStringLiteral("zh ǎng");
        QTest::newRow("阿, no initial") << QStringLiteral("阿") << QStringLiteral("ā");
        QTest::newRow("一, first row, y as initial") << QStringLiteral("一") << QStringLiteral("y ī");
        QTest::newRow("二, no initial") << QStringLiteral("二") << QStringLiteral("èr");
        QTest::newRow("的") << QStringLiteral("的") << QStringLiteral("d e");
        QTest::newRow("行") << QStringLiteral("行") << QStringLiteral("x íng");
        QTest::newRow("重, zh before z") << QStringLiteral("重") << QStringLiteral("zh òng");
        QTest::newRow("小") << QStringLiteral("小") << QStringLiteral("x iǎo");
        QTest::newRow("务, w as initial") << QStringLiteral("务") << QStringLiteral("w ù");
        QTest::newRow("女, ü") << QStringLiteral("女") << QStringLiteral("n ǚ");
        QTest::newRow("鿏, last row") << QStringLiteral("鿏") << QStringLiteral("m ài");
        QTest::newRow("Latin letter") << QStringLiteral("A") << QString();
        QTest::newRow("ideographic zero") << QStringLiteral("〇") << QString();
        // U+FA0E lies after the table's last row, so the search must end without a match at the
        // upper end, as it does for the letter A at the lower end.
        QTest::newRow("past the block") << QStringLiteral("\uFA0E") << QString();
    }
    void lookup()
    {
        QFETCH(QString, character);
        QFETCH(QString, tokens);
        QCOMPARE(PinyinTokenTable::lookup(character.at(0)), tokens);
    }

    // Every general row in order, so that the halving search finds each one; only the overrides
    // answer for their characters.
    void everyRowIsFound()
    {
        // Characters with an override are left out of the comparison below, because lookup may
        // answer them with other tokens than their general row has.
        QSet<char16_t> overridden;
        for (qsizetype i = 0; i < PinyinTokenTable::overrideCount; ++i)
            overridden.insert(PinyinTokenTable::overrideEntries[i].unit);
        // Each code unit must be strictly greater than the one before. A row out of order could be
        // skipped by the halving search, and an equal neighbour would be a duplicate with an
        // ambiguous answer. The failure message gives the row index.
        for (qsizetype i = 0; i < PinyinTokenTable::generalCount; ++i) {
            const PinyinTokenTable::Entry& entry = PinyinTokenTable::generalEntries[i];
            if (i > 0)
                QVERIFY2(PinyinTokenTable::generalEntries[i - 1].unit < entry.unit, qPrintable(QString::number(i)));
            if (!overridden.contains(entry.unit))
                QCOMPARE(PinyinTokenTable::lookup(QChar(entry.unit)), QString::fromUtf8(entry.tokens));
        }
    }

    void keywordFilePath_data()
    {
        QTest::addColumn<QString>("rootDir");
        QTest::addColumn<QString>("keywordsFile");
        QTest::addColumn<QString>("expected");
        // A configured file name of nothing but spaces counts as not set, so the path is built
        // from the root.
        QTest::newRow("root") << QStringLiteral("/srv/voice") << QStringLiteral("  ")
                              << QStringLiteral("/srv/voice/kws/keywords.txt");
        // Only the test for blank ignores white space. The value itself is not trimmed, and its
        // leading space survives into the result.
        QTest::newRow("configured file, kept as written")
            << QStringLiteral("/srv/voice") << QStringLiteral(" /etc/kw.txt") << QStringLiteral(" /etc/kw.txt");
        // A blank root falls back to the sherpa-onnx folder under the application directory that
        // the caller passes in.
        QTest::newRow("no root") << QStringLiteral(" ") << QString()
                                 << QStringLiteral("/opt/station/sherpa-onnx/kws/keywords.txt");
    }
    void keywordFilePath()
    {
        QFETCH(QString, rootDir);
        QFETCH(QString, keywordsFile);
        QFETCH(QString, expected);
        SherpaOnnxConfig config;
        config.rootDir = rootDir;
        config.kws.keywordsFile = keywordsFile;
        QCOMPARE(keywordsFilePath(config, QStringLiteral("/opt/station")), expected);
    }

    // The nine presets as the keyword file and its raw twin, under a fresh root.
    void presetKeywordFiles()
    {
        // The new root has no kws folder yet, so the first write below also has to create it.
        QTemporaryDir root;
        SherpaOnnxConfig config;
        config.rootDir = root.path();
        const QString path = keywordsFilePath(config, QStringLiteral("/opt/station"));
        QCOMPARE(path, root.filePath(QStringLiteral("kws/keywords.txt")));

        QStringList lines;
        QStringList rawLines;
        // The expected lines are built here from the character table, one per preset and in preset
        // order, which is why the first and last rows can be checked by name further down.
        for (const QString& word : presetWakeWords()) {
            lines.append(keywordLineOf(word));
            rawLines.append(QStringLiteral("%1 @%1").arg(word));
        }
        QString error;
        QVERIFY2(writeWakeKeywordsFile(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &error),
            qPrintable(error));
        QVERIFY2(writeWakeKeywordsFile(rawKeywordsFilePath(path),
                     (rawLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &error),
            qPrintable(error));

        const QByteArray written = readKeywordFile(path);
        QVERIFY(written.endsWith('\n'));
        // The final newline is cut off before splitting; otherwise the split would yield an empty
        // tenth row.
        const QList<QByteArray> rows = written.chopped(1).split('\n');
        QCOMPARE(rows.size(), 9);
        QCOMPARE(QString::fromUtf8(rows.first()), QStringLiteral("n ǐ h ǎo x iǎo l íng @你好小铃"));
        QCOMPARE(QString::fromUtf8(rows.last()), QStringLiteral("x iǎo l íng t uán g òu h é x iāo @小铃团购核销"));
        for (const QByteArray& row : rows)
            QVERIFY2(!row.contains("  ") && !row.startsWith(' '), row.constData()); // no character without tokens

        // The raw twin sits beside the keyword file as keywords_raw.txt and has the word itself
        // where the tokens would be.
        const QByteArray raw = readKeywordFile(root.filePath(QStringLiteral("kws/keywords_raw.txt")));
        QVERIFY(raw.startsWith(QStringLiteral("你好小铃 @你好小铃\n").toUtf8()));
        QVERIFY(raw.endsWith('\n'));
        QCOMPARE(raw.count('\n'), 9);
    }

    // A write cut short by the file size limit keeps the old file and leaves no temporary behind; a
    // folder that cannot be made is named.
    void failedWrites_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("messageStart");
        // 200000 bytes is far beyond the 4096-byte limit set for the writer process, so the write
        // starts but cannot finish.
        QTest::newRow("file too large") << QStringLiteral("kws/keywords.txt") << 200000
                                        << QStringLiteral("唤醒词文件写入不完整：");
        // keywords.txt is an ordinary file by then, so no folder can be made beneath it. Ten bytes
        // stay well under the size limit, which leaves the folder as the only cause of failure.
        QTest::newRow("folder below a file")
            << QStringLiteral("kws/keywords.txt/inner/keywords.txt") << 10 << QStringLiteral("无法创建唤醒词目录：");
    }
    void failedWrites()
    {
        QFETCH(QString, relativePath);
        QFETCH(int, bytes);
        QFETCH(QString, messageStart);
        QTemporaryDir root;
        const QString old = root.filePath(QStringLiteral("kws/keywords.txt"));
        // Puts a good file in place first; both rows must leave its bytes as they are.
        QVERIFY(writeWakeKeywordsFile(old, "n ǐ h ǎo x iǎo l íng @你好小铃\n"));
        const QByteArray before = readKeywordFile(old);

        // The size limit applies to a whole process, so the write runs in a helper program and the
        // test itself stays unlimited.
        QProcess writer;
        // Runs in the child between fork and exec. Resource limits and ignored signals both
        // survive the exec, so the helper starts with them in force.
        writer.setChildProcessModifier([] {
            const rlimit limit { 4096, 4096 };
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN); // a failed write, not a killed writer
        });
        // The helper takes the target path and the number of bytes to write, and reports its error
        // text on standard output.
        writer.start(QStringLiteral(WAKE_KEYWORDS_WRITER), { root.filePath(relativePath), QString::number(bytes) });
        QVERIFY(writer.waitForFinished(10000));
        const QString message = QString::fromUtf8(writer.readAllStandardOutput());
        QCOMPARE(writer.exitCode(), 1);
        // The message must go on after the fixed start, so that it names what failed.
        QVERIFY2(message.startsWith(messageStart) && message.size() > messageStart.size(), qPrintable(message));
        QCOMPARE(readKeywordFile(old), before);
        // Hidden files are listed too, since a leftover temporary with a leading dot would
        // otherwise go unnoticed.
        QCOMPARE(QDir(root.filePath(QStringLiteral("kws"))).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("keywords.txt") });
    }

    void commandWav_data()
    {
        QTest::addColumn<QByteArray>("pcm");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("writtenChannels");
        QTest::addColumn<int>("writtenRate");
        QTest::newRow("empty, capture format") << QByteArray() << 1 << 16000 << 1 << 16000;
        // Zero channels and a zero rate are each written as 1, giving a byte rate of 1 * 1 * 2 = 2
        // instead of zero fields.
        QTest::newRow("no channels, no rate") << QByteArray() << 0 << 0 << 1 << 1;
        QTest::newRow("stereo samples") << QByteArray("\x01\x02\x03\x04", 4) << 2 << 48000 << 2 << 48000;
    }
    void commandWav()
    {
        QFETCH(QByteArray, pcm);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(int, writtenChannels);
        QFETCH(int, writtenRate);
        QAudioFormat format;
        format.setChannelCount(channels);
        format.setSampleRate(rate);
        format.setSampleFormat(QAudioFormat::Float); // not read: the header always says 16 bits
        const QByteArray wav = buildCommandWav(pcm, format);
        // The header is always 44 bytes, even without samples, and the samples follow it
        // unchanged.
        QCOMPARE(wav.size(), 44 + pcm.size());
        const char* h = wav.constData();
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the samples, so 40 for
        // the stereo row's 4 bytes.
        QCOMPARE(qFromLittleEndian<quint32>(h + 4), quint32(36 + pcm.size()));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(qFromLittleEndian<quint32>(h + 16), 16u);
        QCOMPARE(qFromLittleEndian<quint16>(h + 20), quint16(1));
        QCOMPARE(qFromLittleEndian<quint16>(h + 22), quint16(writtenChannels));
        QCOMPARE(qFromLittleEndian<quint32>(h + 24), quint32(writtenRate));
        // Bytes per second at two bytes a sample: the stereo row gives 48000 * 2 * 2 = 192000, and
        // the frame size in the next check is 2 * 2 = 4.
        QCOMPARE(qFromLittleEndian<quint32>(h + 28), quint32(writtenRate * writtenChannels * 2));
        QCOMPARE(qFromLittleEndian<quint16>(h + 32), quint16(writtenChannels * 2));
        QCOMPARE(qFromLittleEndian<quint16>(h + 34), quint16(16));
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(qFromLittleEndian<quint32>(h + 40), quint32(pcm.size()));
        QCOMPARE(wav.mid(44), pcm);
    }

    void keywordLine_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("line"); // empty: refused
        QTest::addColumn<QString>("error");

        QTest::newRow("a preset") << QStringLiteral("你好小铃") << QStringLiteral("n ǐ h ǎo x iǎo l íng @你好小铃")
                                  << QString();
        // The last code unit of the range: no reading in the table.
        QTest::newRow("a Chinese character outside the table")
            << QStringLiteral("你好\u9FFF铃") << QString()
            << QStringLiteral("唤醒词“你好\u9FFF铃”暂不支持字符“\u9FFF”，请换用常见中文词，或联系升级拼音词典。");
        QTest::newRow("not Chinese") << QStringLiteral("你好A") << QString()
                                     << QStringLiteral("唤醒词“你好A”只能使用中文，暂不支持字符“A”。");
        QTest::newRow("no characters") << QString() << QString() << QStringLiteral("唤醒词不能为空");
        // The token list written by keywordLine has sh, ōu and uǎn but no k, so 款 fails on its
        // initial and the message names that token alone.
        QTest::newRow("a token the model lacks") << QStringLiteral(
            "小铃收款") << QString() << QStringLiteral("KWS 模型 tokens.txt 不支持唤醒词“小铃收款”的拼音 token：k");
    }

    void keywordLine()
    {
        QFETCH(QString, word);
        QFETCH(QString, line);
        QFETCH(QString, error);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tokens.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Lines with and without numbers, blank lines and padding.
        file.write(QStringLiteral("  n 1\nǐ\n\nh 3\n ǎo \nx 5\niǎo\nl 7\níng 8\nsh\nōu\nuǎn\n").toUtf8());
        // Closing flushes the buffered text; the loader opens the file by path and could otherwise
        // find it empty.
        file.close();
        QSet<QString> tokens;
        QString loadError;
        QVERIFY(WakeWordKeywords::loadKwsTokens(path, &tokens, &loadError));
        // Counts the distinct tokens n, ǐ, h, ǎo, x, iǎo, l, íng, sh, ōu and uǎn. Blank lines add
        // nothing, and the numbers are not part of a token.
        QCOMPARE(tokens.size(), 11);

        QString written;
        QString failure;
        // An empty line column stands for a refusal, so the expected return value is derived from
        // it. A refused word must also leave the output empty.
        QCOMPARE(WakeWordKeywords::wakeWordPinyinTokens(word, tokens, &written, &failure), !line.isEmpty());
        QCOMPARE(written, line);
        QCOMPARE(failure, error);
    }

    void tokenListMissingOrEmpty()
    {
        QTemporaryDir folder;
        // The stale entry shows that a failed load empties the set, so a caller cannot go on with
        // tokens from an earlier list.
        QSet<QString> tokens { QStringLiteral("stale") };
        QString error;
        QVERIFY(!WakeWordKeywords::loadKwsTokens(folder.filePath(QStringLiteral("tokens.txt")), &tokens, &error));
        QCOMPARE(error, QStringLiteral("未找到 KWS tokens.txt，请先部署本地离线唤醒环境包"));
        QVERIFY(tokens.isEmpty());
        QVERIFY(!WakeWordKeywords::loadKwsTokens(QStringLiteral("  "), &tokens, &error));
        QFile empty(folder.filePath(QStringLiteral("empty.txt")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.write("\n  \n");
        empty.close();
        // The file exists but holds only blank lines, which is reported differently from a missing
        // one.
        QVERIFY(!WakeWordKeywords::loadKwsTokens(empty.fileName(), &tokens, &error));
        QCOMPARE(error, QStringLiteral("KWS tokens.txt 内容为空，无法生成唤醒词"));
        QVERIFY(!WakeWordKeywords::loadKwsTokens(empty.fileName(), nullptr, &error));
    }

    // A pipe or a link to an endless file in the token list's place is refused at once.
    void endlessTokenListRefused_data()
    {
        QTest::addColumn<QString>("target"); // of a link in the list's place; empty: a pipe itself
        QTest::addColumn<QString>("error");
        // A pipe is reported like a missing file, because it is not a regular file that could be
        // read to its end.
        QTest::newRow("pipe") << QString() << "未找到 KWS tokens.txt，请先部署本地离线唤醒环境包";
        // Files under /proc report a size of zero however much they deliver, so the 4 MB limit has
        // to hold for the bytes actually read, not for the reported size.
        QTest::newRow("link to the page map") << "/proc/self/pagemap"
                                              << "KWS tokens.txt 过大（超过 4 MB），无法生成唤醒词";
    }

    void endlessTokenListRefused()
    {
        QFETCH(QString, target);
        QFETCH(QString, error);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tokens.txt"));
        // Opening a pipe for reading normally blocks until a writer appears, and none ever does
        // here, so the loader has to turn it down without waiting.
        if (target.isEmpty())
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(target, path));
        QSet<QString> tokens;
        QString failure;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!WakeWordKeywords::loadKwsTokens(path, &tokens, &failure));
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
        QCOMPARE(failure, error);
        QVERIFY(tokens.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_WakeWordKeywords)
#include "tst_WakeWordKeywords.moc"
