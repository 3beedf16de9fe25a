#pragma once

#include "backend/ApiResult.h"

#include <QObject>
#include <QString>

class ComplaintRepository;

// The complaint desk of the cashier page: lists complaints, shows one, replies to and closes it.
// Each call waits for its answer and keeps the last good result as JSON text for the page.
class ComplaintController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString complaintsJson READ complaintsJson NOTIFY complaintsJsonChanged)
    Q_PROPERTY(QString selectedComplaintJson READ selectedComplaintJson NOTIFY selectedComplaintJsonChanged)
    Q_PROPERTY(QString complaintImageJson READ complaintImageJson NOTIFY complaintImageJsonChanged)
    Q_PROPERTY(QString actionResultJson READ actionResultJson NOTIFY actionResultJsonChanged)
    Q_PROPERTY(int needReplyCount READ needReplyCount NOTIFY needReplyCountChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    // The repository is not owned and outlives the controller.
    explicit ComplaintController(ComplaintRepository* repository, QObject* parent = nullptr);

    QString complaintsJson() const { return m_complaintsJson; }
    QString selectedComplaintJson() const { return m_selectedComplaintJson; }
    QString complaintImageJson() const { return m_complaintImageJson; }
    QString actionResultJson() const { return m_actionResultJson; }
    int needReplyCount() const { return m_needReplyCount; }
    QString errorMessage() const { return m_errorMessage; }

    Q_INVOKABLE bool loadComplaints(int status, int pageNum);
    Q_INVOKABLE bool loadComplaints(int status);
    Q_INVOKABLE bool loadComplaints();
    Q_INVOKABLE bool loadComplaintDetail(const QString& complaintId);
    Q_INVOKABLE bool loadComplaintImage(const QString& complaintId, const QString& url);
    Q_INVOKABLE bool loadComplaintImage(const QString& complaintId);
    Q_INVOKABLE bool uploadComplaintImage(const QString& complaintId, const QString& imageBase64);
    Q_INVOKABLE bool reply(const QString& complaintId, const QString& content);
    Q_INVOKABLE bool complete(const QString& complaintId);
    Q_INVOKABLE bool completeWithProcess(
        const QString& complaintId, const QString& content, const QString& processCode);
    Q_INVOKABLE bool refreshNeedReplyCount();
    // An action's refusal belongs to the detail it was made on: the list never shows it.
    Q_INVOKABLE void clearErrorMessage();

    // Forgets the last account's results, so the next account never sees them.
    void resetSessionState();

    // The pending-reply count of a need-reply answer: a whole 32-bit number, itself or as "count"
    // or "needReplyCount"; 0 otherwise.
    static int countFromData(const QJsonValue& data);
    // A result's data as stored: objects and arrays as they are, other values under "value".
    static QString dataText(const ApiResult& result);

signals:
    void complaintsJsonChanged();
    void selectedComplaintJsonChanged();
    void complaintImageJsonChanged();
    void actionResultJsonChanged();
    void needReplyCountChanged();
    void errorMessageChanged();

private:
    // Clears the error, reports a failed result (false) or returns true.
    bool succeeded(const ApiResult& result, const QString& operation, const QString& fallback);
    void setText(QString& member, const QString& value, void (ComplaintController::*changed)());
    void setErrorMessage(const QString& text);

    ComplaintRepository* m_repository = nullptr;
    QString m_complaintsJson;
    QString m_selectedComplaintJson;
    QString m_complaintImageJson;
    QString m_actionResultJson;
    int m_needReplyCount = 0;
    QString m_errorMessage;
};
