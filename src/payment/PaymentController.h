#pragma once

#include "UnknownPaymentStore.h"
#include "backend/BackendClock.h"
#include "push/PaymentAttempt.h"

#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QSettings;
class TransactionRepository;
struct ApiResult;
struct PaymentNotice;

// Takes one payment at a time, by customer code, QR code or POS terminal, follows it to its end
// and keeps the merchant's collection terminals and the one chosen for collecting.
class PaymentController : public QObject {
    Q_OBJECT
    Q_PROPERTY(PaymentState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString stateText READ stateText NOTIFY stateChanged)
    Q_PROPERTY(qlonglong orderId READ orderId NOTIFY orderIdChanged)
    // The same id exact as text, for QML: a JavaScript number keeps 53 bits.
    Q_PROPERTY(QString orderIdText READ orderIdText NOTIFY orderIdChanged)
    Q_PROPERTY(int amountCents READ amountCents NOTIFY amountChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString authCode READ authCode WRITE setAuthCode NOTIFY authCodeChanged)
    Q_PROPERTY(QString qrCode READ qrCode NOTIFY qrCodeChanged)
    Q_PROPERTY(QString qrCodeSource READ qrCodeSource NOTIFY qrCodeChanged)
    Q_PROPERTY(QString terminalsJson READ terminalsJson NOTIFY terminalsChanged)
    Q_PROPERTY(qlonglong terminalId READ terminalId NOTIFY terminalChanged)
    Q_PROPERTY(QString terminalIdText READ terminalIdText NOTIFY terminalChanged)
    Q_PROPERTY(qlonglong shopId READ shopId NOTIFY terminalChanged)
    Q_PROPERTY(QString terminalName READ terminalName NOTIFY terminalChanged)
    Q_PROPERTY(bool lakalaMisAvailable READ lakalaMisAvailable NOTIFY terminalChanged)
    Q_PROPERTY(bool terminalSelectionRequired READ terminalSelectionRequired NOTIFY terminalChanged)
    // "有一笔 X 元的收款结果未知" while a payment's outcome is unknown, "有一笔 X 元的收款正在提交，结果未知"
    // while a code or POS creation awaits its answer, else empty: what a quit names.
    Q_PROPERTY(QString unknownPaymentText READ unknownPaymentText NOTIFY unknownPaymentTextChanged)
    // The paid orders offered beside an unknown outcome, exact as text, in the order they arrived.
    Q_PROPERTY(QStringList lostAnswerCandidates READ lostAnswerCandidates NOTIFY lostAnswerCandidatesChanged)
    // Beside each of them, in the same order: its time and wallet ("10:02:03 微信"), what tells two
    // offers of one amount apart; empty when the notice gave neither.
    Q_PROPERTY(
        QStringList lostAnswerCandidateDetails READ lostAnswerCandidateDetails NOTIFY lostAnswerCandidatesChanged)

public:
    enum class PaymentState : int {
        Idle = 0,
        Creating = 1,
        WaitingForCustomer = 2,
        Confirming = 3,
        Succeeded = 4,
        Failed = 5,
        Cancelled = 6,
        Unknown = 7,
    };
    Q_ENUM(PaymentState)

    // Neither is owned; the repository must outlive the controller, settings may be null. The backend
    // clock, the station's one, outlives it too: a creation's start is read from it.
    PaymentController(TransactionRepository* repository, QSettings* settings, const BackendClock& backendClock,
        QObject* parent = nullptr);

    PaymentState state() const { return PaymentState(m_attempt.state); }
    QString stateText() const { return stateTextFor(m_attempt.state); }
    qint64 orderId() const { return m_attempt.orderId; }
    QString orderIdText() const { return m_attempt.orderId > 0 ? QString::number(m_attempt.orderId) : QString(); }
    int amountCents() const { return m_amountCents; }
    QString errorMessage() const { return m_errorMessage; }
    QString authCode() const { return m_authCode; }
    void setAuthCode(const QString& code);
    QString qrCode() const { return m_qrCode; }
    QString qrCodeSource() const;
    QString terminalsJson() const { return m_terminalsJson; }
    qint64 terminalId() const { return m_terminalId; }
    QString terminalIdText() const;
    qint64 shopId() const { return m_shopId; }
    QString terminalName() const { return m_terminalName; }
    bool lakalaMisAvailable() const { return m_terminalPaymentType == 2; }
    bool terminalSelectionRequired() const { return m_terminalId <= 0 && m_terminals.size() >= 2; }
    QString unknownPaymentText() const;
    QStringList lostAnswerCandidates() const;
    QStringList lostAnswerCandidateDetails() const;

    static QString stateTextFor(int state);

    Q_INVOKABLE bool loadTerminals();
    Q_INVOKABLE bool loadTerminalsAsync();
    Q_INVOKABLE bool selectTerminal(qlonglong terminalId);
    Q_INVOKABLE bool selectTerminalText(const QString& terminalId);
    Q_INVOKABLE bool createBarcodePayment(
        int amountCents, const QString& authCode, const QStringList& goodsTags = QStringList());
    Q_INVOKABLE bool createQrCodePayment(int amountCents, const QStringList& goodsTags = QStringList());
    Q_INVOKABLE bool createLakalaMisPayment(int amountCents, int misType);
    Q_INVOKABLE bool markPaymentSuccess(qlonglong orderId, const QString& paymentMethod = QString());
    Q_INVOKABLE bool handleOrderNotifyText(const QString& message);
    Q_INVOKABLE bool pollPaymentStatus();
    Q_INVOKABLE void clearPaymentResult();
    // The cashier has checked that the offered order is this payment's: the sale is closed with it.
    Q_INVOKABLE bool acceptLostAnswerCandidate(const QString& orderIdText);
    // A text as the desktop may show it: the current customer code and any long digit run masked
    // (core/CodeMasking.h), so a backend message echoing the code never reaches the screen in clear.
    Q_INVOKABLE QString maskPaymentCodes(const QString& text) const;

    // A paid notice that matched no payment here; announced when it was neither a duplicate nor held
    // back by the announcing-terminal filter. While a creation waits for its answer, or after its
    // answer was lost, a notice of that amount and terminal made since the creation began may be
    // that payment's own, but nothing in it says so: it is offered beside the unknown outcome, and
    // only the cashier settles the payment with it (acceptLostAnswerCandidate).
    void notePaidNotice(const PaymentNotice& notice, bool announced);
    // Forgets the previous login session: terminals, selection, payment and texts. An unknown payment
    // goes from the screen too; keptUnknownPayment, read before, is what brings it back.
    void resetPaymentController();
    // The payment whose creation answer was lost, while it is the attempt on screen (its account
    // left empty); nothing otherwise.
    std::optional<UnknownPayment> keptUnknownPayment() const;
    // The code or POS creation whose request is out, as it is kept should its answer never come (its
    // account left empty); nothing otherwise. A QR creation is not one: its customer has no code yet.
    std::optional<UnknownPayment> creationInFlight() const { return m_inFlight; }
    // Shows a kept payment again as the unknown outcome it was, so that a paid notice of its terminal
    // and amount is taken as it would have been before; false while another payment is under way
    // or on screen, or when the payment is unusable.
    bool restoreUnknownPayment(const UnknownPayment& payment);
    // The unknown payment on screen could not be kept on disk: its words say so, for as long as it is shown.
    void noteUnknownPaymentNotKept();
    // Called as creationInFlightChanged names a creation: its request leaves once `kept` ends (its
    // record is being written to disk, off the GUI thread). The window turns meanwhile.
    void holdCreationUntil(const QFuture<void>& kept) { m_creationHold = kept; }
    // The order of the last payment cleared from the screen before it was paid, while no payment has
    // taken its place: its customer may still pay it, and markPaymentSuccess then takes it back.
    bool isAbandonedOrder(qint64 orderId) const;
    // The ids of the loaded terminals, each once, in list order.
    QList<qint64> allTerminalIds() const;
    // The precondition of every creation: a valid terminal is selected (loading the list when needed).
    bool ensureTerminalSelected();

signals:
    void stateChanged();
    void orderIdChanged();
    void amountChanged();
    void errorMessageChanged();
    void authCodeChanged();
    void qrCodeChanged();
    void terminalsChanged();
    void terminalChanged();
    void paymentSucceeded(qlonglong orderId, int amountCents, const QString& paymentMethod);
    void lostAnswerCandidatesChanged();
    void unknownPaymentTextChanged();
    void creationInFlightChanged();

private:
    enum class CreationKind { Barcode, QrCode, LakalaMis };
    struct CreationRequest;

    void setErrorMessage(const QString& text);
    void setQrCode(const QString& code);
    void setAmountCents(int cents);
    void emitAttemptChanges(int recordedState, qint64 recordedOrderId);
    void emitAttemptChanges(int recordedState, qint64 recordedOrderId, const QString& message);
    void failAttempt(const QString& message);
    // A new attempt in the given state, without an order, in place of the current one.
    void replaceAttempt(PaymentState state, const QString& message);

    // The one course of every creation; the kind decides the checks, the request and the success steps.
    bool runCreation(CreationRequest& request);
    // Turns the event loop until the hold the creation was given has ended; false when a quit cut
    // the wait first.
    bool waitForCreationHold();
    QString creationRefusal(const CreationRequest& request) const;
    ApiResult sendCreation(const CreationRequest& request);
    // The kind's steps once the order exists; false when its answer is unusable (the attempt has failed).
    bool takeCreatedOrder(CreationRequest& request, qint64 orderId, const QJsonValue& answer, const QString& data);
    bool takeCreatedQrOrder(CreationRequest& request, qint64 orderId, const QJsonValue& answer, const QString& data);
    // The attempt's outcome is unknown, with the notices seen meanwhile offered.
    void enterUnknownAfterLostAnswer(const CreationRequest& request, qint64 generation);
    struct PaidNotice;
    // Takes a paid notice as a candidate of the attempt whose answer was lost; true when it is one.
    bool addLostAnswerCandidate(const PaidNotice& notice);
    bool lostAnswerIsCurrent() const;
    bool settleLostAnswer(const PaidNotice& notice);
    // The earliest backend time the creation starting now can have, in epoch milliseconds.
    qint64 creationStartMs() const;
    QString lostAnswerText() const;
    void setCreationInFlight(std::optional<UnknownPayment> payment);
    quint64 sessionGeneration() const;
    // Answer data for a log line, with the customer's code masked wherever it appears.
    QString dataForLog(const QJsonValue& data) const;

    bool runTerminalLoad();
    void clearTerminalLoadMessage();
    // A terminal list's words, unless an unknown outcome's stand on the screen: that payment is
    // checked first, and no payment starts before.
    void setTerminalMessage(const QString& text);
    void handleAsyncTerminals(qint64 generation, quint64 session, const ApiResult& result);
    bool applyTerminalListResult(const ApiResult& result);
    void applyTerminalSelection(qint64 id, const QString& name, qint64 shopId, int paymentType);
    void applyTerminalRecord(const QJsonObject& record);
    void saveTerminalSelection(qint64 id, const QString& name, qint64 shopId);

    bool isStalePoll(qint64 generation, quint64 session, qint64 orderId) const;
    bool completeFromQuery(qint64 orderId, const QJsonValue& data, const char* methodLogMessage);
    void updatePaymentMethodFromResult(const QJsonValue& data);
    void clearAttemptAndTexts();
    void takeBackAbandonedOrder(qint64 orderId);

    TransactionRepository* m_repository = nullptr;
    QSettings* m_settings = nullptr;
    PaymentAttempt m_attempt;
    QString m_errorMessage;
    QString m_authCode;
    QString m_qrCode;
    QJsonArray m_terminals;
    QString m_terminalsJson;
    qint64 m_terminalId = 0;
    qint64 m_shopId = 0;
    QString m_terminalName;
    int m_terminalPaymentType = 0;
    int m_amountCents = 0;
    QString m_currentPaymentMethod;
    bool m_terminalsLoading = false;
    bool m_creating = false; // a creation request is out
    std::optional<QFuture<void>> m_creationHold; // what the creation starting now waits for
    qint64 m_terminalLoadGeneration = 0;
    qint64 m_paymentRequestGeneration = 0;
    struct AbandonedOrder {
        qint64 orderId = 0;
        int amountCents = 0;
        QString paymentMethod;
    };
    AbandonedOrder m_abandoned;
    // Paid notices handled while a creation was out, with the creation's request generation.
    struct PaidNotice {
        qint64 generation = 0;
        qint64 orderId = 0;
        qint64 terminalId = 0;
        int amountCents = 0;
        QString paymentMethod;
        bool announced = false;
        qint64 createdAtMs = 0; // when the order was made, on the backend's clock; 0 when unknown
        qint64 paidAtMs = 0; // when it was paid, the same way
    };
    // Its time and wallet, as the cashier tells two offers apart by them.
    static QString candidateDetail(const PaidNotice& notice);
    QList<PaidNotice> m_paidDuringCreation;
    // The orders of paid notices with the request generation they were first seen in, newest last:
    // one seen before a creation began is no candidate of it.
    struct SeenOrder {
        qint64 orderId = 0;
        qint64 generation = 0;
    };
    QList<SeenOrder> m_seenOrders;
    const BackendClock& m_backendClock;
    // The code or POS payment whose creation answer was lost, while it is the attempt on screen
    // (its request generation is still the current one).
    struct LostAnswer {
        qint64 generation = 0;
        qint64 terminalId = 0;
        int amountCents = 0;
        QString method; // what its code shows ("微信" ...); empty when the code shows none
        QList<PaidNotice> candidates; // paid orders of its amount and terminal, each order once
        // When its creation went out, on the backend's clock as this station reckons it (creationStartMs).
        QDateTime startedAt;
        // The same moment on this run's clocks; none for a payment brought back after a restart.
        std::optional<BackendClock::Mark> startMark {};
        bool notKept = false; // the store refused it: a quit loses it
    };
    LostAnswer m_lostAnswer;
    std::optional<UnknownPayment> m_inFlight;
};

// Terminal records of the controller's list, built from the terminal objects of a list answer.
QJsonArray buildTerminalRecords(const QJsonArray& terminals);
// The first record whose "id" reads as the id; an empty object when none.
QJsonObject findTerminalRecord(const QJsonArray& records, qint64 id);
