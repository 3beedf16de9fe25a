#include "MessageCapture.h"
#include "core/LogLine.h"

#include <QLoggingCategory>
#include <QTest>

#include <limits>

namespace {
Q_LOGGING_CATEGORY(lcShown, "test.logline.shown", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWarningsOnly, "test.logline.warnings", QtWarningMsg)
} // namespace

class tst_LogLine : public QObject {
    Q_OBJECT

private slots:
    // A category's line reaches the handler under the category's name, put together as
    // qCInfo(category).noquote() would put it.
    void categoryLineAsTheStreamWritesIt()
    {
        MessageCapture logs("test.logline.shown");
        const QString text = QStringLiteral("微信收款 1 元");
        qCInfoLine(lcShown) << "Real voice speech queued:"
                            << "message=" + text << "parts=" << 3 << true;
        qCInfo(lcShown).noquote() << "Real voice speech queued:"
                                  << "message=" + text << "parts=" << 3 << true;
        const QList<MessageCapture::Line> lines = logs.lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).type, QtInfoMsg);
        QCOMPARE(lines.at(0).category, QStringLiteral("test.logline.shown"));
        QCOMPARE(lines.at(0).text, lines.at(1).text);
    }

    // Numbers are written digit by digit into the line: each as the stream writes it, the ends of
    // each type's range included.
    void numbersAsTheStreamWritesThem()
    {
        MessageCapture logs("test.logline.shown");
        const auto both = [](auto value) {
            qCInfoLine(lcShown) << "n=" << value << "after";
            qCInfo(lcShown).noquote() << "n=" << value << "after";
        };
        both(0);
        both(-7);
        both(std::numeric_limits<int>::min());
        both(std::numeric_limits<int>::max());
        both(std::numeric_limits<unsigned int>::max());
        both(-1234567890123L);
        both(std::numeric_limits<unsigned long>::max());
        both(std::numeric_limits<long long>::min());
        both(std::numeric_limits<long long>::max());
        both(std::numeric_limits<unsigned long long>::max());
        const QList<MessageCapture::Line> lines = logs.lines();
        QCOMPARE(lines.size(), 20);
        for (qsizetype i = 0; i < lines.size(); i += 2)
            QCOMPARE(lines.at(i).text, lines.at(i + 1).text);
        QCOMPARE(lines.at(14).text, QStringLiteral("n= -9223372036854775808 after"));
    }

    // A line whose item logs a line of its own while the first is put together: both whole, and
    // the lines after them as well.
    void lineLoggedWhileAnotherIsPutTogether()
    {
        MessageCapture logs("test.logline.shown");
        const auto inner = [] {
            qCInfoLine(lcShown) << "inner:" << 2;
            return QStringLiteral("x");
        };
        qCInfoLine(lcShown) << "outer:" << 1 << inner() << "end";
        qCInfoLine(lcShown) << "next:" << 3;
        const QList<MessageCapture::Line> lines = logs.lines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0).text, QStringLiteral("inner: 2"));
        QCOMPARE(lines.at(1).text, QStringLiteral("outer: 1 x end"));
        QCOMPARE(lines.at(2).text, QStringLiteral("next: 3"));
    }

    // A category that leaves out information lines gets none, and its items are not even made.
    void leftOutCategoryMakesNothing()
    {
        MessageCapture logs("test.logline.warnings");
        int made = 0;
        const auto item = [&made] {
            ++made;
            return QStringLiteral("x");
        };
        qCInfoLine(lcWarningsOnly) << "left out:" << item();
        QCOMPARE(made, 0);
        QVERIFY(logs.lines().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_LogLine)
#include "tst_LogLine.moc"
