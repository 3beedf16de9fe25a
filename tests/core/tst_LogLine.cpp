#include "MessageCapture.h"
#include "core/LogLine.h"

#include <QLoggingCategory>
#include <QTest>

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
