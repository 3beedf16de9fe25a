/*
 * Drives a PaymentAttempt through single transitions and checks what each one leaves behind.
 * transitions_data() supplies the rows: a starting state and order id, an operation name with its
 * argument, and the expected result. For each row, transitions() builds a fresh object, puts it
 * straight into the starting state, calls the named operation once, then compares the returned
 * flag, the state and the order id. No row depends on another, so their order is free.
 */
#include "push/PaymentAttempt.h"

#include <QTest>

namespace {
// The payment controller's PaymentState values.
constexpr int Idle = 0;
constexpr int WaitingForCustomer = 2;
constexpr int Succeeded = 4;
constexpr int Failed = 5;
constexpr int Cancelled = 6;
} // namespace

class tst_PaymentAttempt : public QObject {
    Q_OBJECT
private slots:
    void transitions_data();
    void transitions();
};

void tst_PaymentAttempt::transitions_data()
{
    // Rows are streamed in this column order, and each value must have exactly its column's type.
    // That is why order ids are wrapped in qint64(), as a bare 7 would be an int.
    QTest::addColumn<int>("startState");
    QTest::addColumn<qint64>("startOrder");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qint64>("argument");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("orderId");

    QTest::newRow("begin from idle") << Idle << qint64(0) << "begin" << qint64(7) << true << WaitingForCustomer
                                     << qint64(7);
    // A refused call returns false and leaves both fields as they were. Only the order already
    // being waited for is refused here: order 8 in the next row takes over from 7.
    QTest::newRow("begin same again refused")
        << WaitingForCustomer << qint64(7) << "begin" << qint64(7) << false << WaitingForCustomer << qint64(7);
    QTest::newRow("begin other order") << WaitingForCustomer << qint64(7) << "begin" << qint64(8) << true
                                       << WaitingForCustomer << qint64(8);
    QTest::newRow("begin replaces success")
        << Succeeded << qint64(7) << "begin" << qint64(9) << true << WaitingForCustomer << qint64(9);
    // A failed order may be tried again under the same id, unlike one still waiting.
    QTest::newRow("begin same id after failure")
        << Failed << qint64(7) << "begin" << qint64(7) << true << WaitingForCustomer << qint64(7);
    QTest::newRow("succeed") << WaitingForCustomer << qint64(7) << "succeed" << qint64(7) << true << Succeeded
                             << qint64(7);
    QTest::newRow("succeed twice refused")
        << Succeeded << qint64(7) << "succeed" << qint64(7) << false << Succeeded << qint64(7);
    // Success overrides an earlier failure, but the reverse is refused below: once Succeeded,
    // neither fail nor cancel changes anything.
    QTest::newRow("succeed after failure")
        << Failed << qint64(7) << "succeed" << qint64(7) << true << Succeeded << qint64(7);
    // markFailed() and markCancelled() take no argument, so the 0 is only filler for the column.
    QTest::newRow("fail") << WaitingForCustomer << qint64(7) << "fail" << qint64(0) << true << Failed << qint64(7);
    QTest::newRow("fail after success refused")
        << Succeeded << qint64(7) << "fail" << qint64(0) << false << Succeeded << qint64(7);
    QTest::newRow("cancel") << WaitingForCustomer << qint64(7) << "cancel" << qint64(0) << true << Cancelled
                            << qint64(7);
    QTest::newRow("cancel after success refused")
        << Succeeded << qint64(7) << "cancel" << qint64(0) << false << Succeeded << qint64(7);
    QTest::newRow("reset fresh refused") << Idle << qint64(0) << "reset" << qint64(0) << false << Idle << qint64(0);
    QTest::newRow("reset success") << Succeeded << qint64(7) << "reset" << qint64(0) << true << Idle << qint64(0);
    // A leftover order id counts as something to clear: Idle with order 3 reports a change, while
    // Idle with order 0 does not.
    QTest::newRow("reset idle with order") << Idle << qint64(3) << "reset" << qint64(0) << true << Idle << qint64(0);
}

void tst_PaymentAttempt::transitions()
{
    QFETCH(int, startState);
    QFETCH(qint64, startOrder);
    QFETCH(QString, operation);
    QFETCH(qint64, argument);
    QFETCH(bool, changed);
    QFETCH(int, state);
    QFETCH(qint64, orderId);

    PaymentAttempt attempt;
    attempt.state = startState;
    attempt.orderId = startOrder;
    bool result = false;
    // The final else runs reset() for every name not matched above, so a new operation needs its
    // own branch here.
    if (operation == u"begin")
        result = attempt.beginWaiting(argument);
    else if (operation == u"succeed")
        result = attempt.markSucceeded(argument);
    else if (operation == u"fail")
        result = attempt.markFailed();
    else if (operation == u"cancel")
        result = attempt.markCancelled();
    else
        result = attempt.reset();
    QCOMPARE(result, changed);
    QCOMPARE(attempt.state, state);
    QCOMPARE(attempt.orderId, orderId);
}

// Supplies main() without needing a display. The moc include below is required because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_PaymentAttempt)
#include "tst_PaymentAttempt.moc"
