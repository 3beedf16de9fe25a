/*
 * Runs the page's complaint requests through the repository and publishes the answers as JSON
 * properties. Each operation clears the error text, checks its input where it has a check, sends
 * one request and lets succeeded() decide: a failure sets the error and keeps the earlier result,
 * a success stores the answer and signals only a real change. Uploading, replying and both ways of
 * completing share one action result, so the last successful one is what the page reads there.
 */
#include "ComplaintController.h"

#include "ComplaintRepository.h"
#include "RemindersLogging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Accepts 3.0 as 3 but turns away 3.5, 2147483648 and numbers sent as text. The range is tested
// before the cast, because converting a double that int cannot hold is undefined behaviour.
std::optional<int> wholeInt(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < std::numeric_limits<qint32>::min()
        || number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return int(number);
}

} // namespace

ComplaintController::ComplaintController(ComplaintRepository* repository, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
{
}

int ComplaintController::countFromData(const QJsonValue& data)
{
    if (data.isDouble())
        return wholeInt(data).value_or(0);
    if (!data.isObject())
        return 0;
    const QJsonObject object = data.toObject();
    // The first member that is a number decides, even when it is unusable:
    // {"count":2.5,"needReplyCount":4} gives 0, while a "count" sent as text is passed over and
    // the same answer gives 4.
    if (object.value(QLatin1String("count")).isDouble())
        return wholeInt(object.value(QLatin1String("count"))).value_or(0);
    if (object.value(QLatin1String("needReplyCount")).isDouble())
        return wholeInt(object.value(QLatin1String("needReplyCount"))).value_or(0);
    return 0;
}

QString ComplaintController::dataText(const ApiResult& result)
{
    const QJsonValue data = result.data();
    if (data.isObject())
        return QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
    if (data.isArray())
        return QString::fromUtf8(QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact));
    // The page gets an object or an array to parse in every case: 5 becomes {"value":5}, null
    // becomes {"value":null}, and an answer without data becomes {}.
    QJsonObject wrapped;
    if (!data.isUndefined())
        wrapped.insert(QStringLiteral("value"), data);
    return QString::fromUtf8(QJsonDocument(wrapped).toJson(QJsonDocument::Compact));
}

void ComplaintController::setText(QString& member, const QString& value, void (ComplaintController::*changed)())
{
    // Qt treats a null and an empty string as equal, so clearing a text that is already empty
    // signals nothing. The member is set before the signal, since a slot may read the property at
    // once.
    if (member == value)
        return;
    member = value;
    emit(this->*changed)();
}

void ComplaintController::setErrorMessage(const QString& text)
{
    setText(m_errorMessage, text, &ComplaintController::errorMessageChanged);
}

bool ComplaintController::succeeded(const ApiResult& result, const QString& operation, const QString& fallback)
{
    // Both the transport and the backend's code must be good. Success leaves the error text alone,
    // as each caller has cleared it before sending. On failure the backend's message comes first,
    // then the network error, then the operation's own fallback text, so the page has something to
    // show.
    if (result.networkError.isEmpty() && result.code == 0)
        return true;
    qCWarning(lcReminders).noquote() << "Complaint request failed:"
                                     << "operation=" << operation << "apiCode=" << result.code
                                     << "apiMessage=" << result.message << "networkError=" << result.networkError;
    if (!result.message.isEmpty())
        setErrorMessage(result.message);
    else if (!result.networkError.isEmpty())
        setErrorMessage(result.networkError);
    else
        setErrorMessage(fallback);
    return false;
}

bool ComplaintController::loadComplaints(int status, int pageNum)
{
    setErrorMessage(QString());
    const ApiResult result = m_repository->list(status, pageNum);
    if (!succeeded(result, QStringLiteral("list"), QStringLiteral("投诉列表查询失败")))
        return false;
    setText(m_complaintsJson, dataText(result), &ComplaintController::complaintsJsonChanged);
    return true;
}

bool ComplaintController::loadComplaints(int status)
{
    return loadComplaints(status, 1);
}

bool ComplaintController::loadComplaints()
{
    // Status -1 goes to the backend as it is, with page 1.
    return loadComplaints(-1, 1);
}

bool ComplaintController::loadComplaintDetail(const QString& complaintId)
{
    setErrorMessage(QString());
    const ApiResult result = m_repository->detail(complaintId);
    if (!succeeded(result, QStringLiteral("detail"), QStringLiteral("投诉详情查询失败")))
        return false;
    setText(m_selectedComplaintJson, dataText(result), &ComplaintController::selectedComplaintJsonChanged);
    return true;
}

bool ComplaintController::loadComplaintImage(const QString& complaintId, const QString& url)
{
    setErrorMessage(QString());
    const ApiResult result = m_repository->image(complaintId, url);
    if (!succeeded(result, QStringLiteral("image"), QStringLiteral("投诉图片查询失败")))
        return false;
    setText(m_complaintImageJson, dataText(result), &ComplaintController::complaintImageJsonChanged);
    return true;
}

bool ComplaintController::loadComplaintImage(const QString& complaintId)
{
    return loadComplaintImage(complaintId, QString());
}

bool ComplaintController::uploadComplaintImage(const QString& complaintId, const QString& imageBase64)
{
    setErrorMessage(QString());
    // Blank input is refused here without a request; the earlier action result stays as it was.
    if (imageBase64.trimmed().isEmpty()) {
        setErrorMessage(QStringLiteral("投诉图片不能为空"));
        return false;
    }
    const ApiResult result = m_repository->uploadImage(complaintId, imageBase64.trimmed());
    if (!succeeded(result, QStringLiteral("uploadImage"), QStringLiteral("投诉图片上传失败")))
        return false;
    // An answer equal to the last one emits no signal, so a caller has to go by the return value
    // to know that the action went through.
    setText(m_actionResultJson, dataText(result), &ComplaintController::actionResultJsonChanged);
    return true;
}

bool ComplaintController::reply(const QString& complaintId, const QString& content)
{
    setErrorMessage(QString());
    if (content.trimmed().isEmpty()) {
        setErrorMessage(QStringLiteral("回复内容不能为空"));
        return false;
    }
    const ApiResult result = m_repository->reply(complaintId, content.trimmed(), QJsonArray());
    if (!succeeded(result, QStringLiteral("reply"), QStringLiteral("投诉回复失败")))
        return false;
    setText(m_actionResultJson, dataText(result), &ComplaintController::actionResultJsonChanged);
    return true;
}

bool ComplaintController::complete(const QString& complaintId)
{
    setErrorMessage(QString());
    const ApiResult result = m_repository->complete(complaintId);
    if (!succeeded(result, QStringLiteral("complete"), QStringLiteral("投诉完结失败")))
        return false;
    setText(m_actionResultJson, dataText(result), &ComplaintController::actionResultJsonChanged);
    return true;
}

bool ComplaintController::completeWithProcess(
    const QString& complaintId, const QString& content, const QString& processCode)
{
    setErrorMessage(QString());
    if (content.trimmed().isEmpty()) {
        setErrorMessage(QStringLiteral("处理内容不能为空"));
        return false;
    }
    // The content is checked first: with both fields blank, the page is told about the content
    // only.
    if (processCode.trimmed().isEmpty()) {
        setErrorMessage(QStringLiteral("请选择处理方式"));
        return false;
    }
    const ApiResult result
        = m_repository->completeWithProcess(complaintId, content.trimmed(), processCode.trimmed(), QJsonArray());
    if (!succeeded(result, QStringLiteral("completeWithProcess"), QStringLiteral("投诉完结失败")))
        return false;
    setText(m_actionResultJson, dataText(result), &ComplaintController::actionResultJsonChanged);
    return true;
}

bool ComplaintController::refreshNeedReplyCount()
{
    setErrorMessage(QString());
    const ApiResult result = m_repository->needReplyCount();
    if (!succeeded(result, QStringLiteral("needReplyCount"), QStringLiteral("待回复投诉数量查询失败")))
        return false;
    // An answer without a usable count still succeeds and sets 0; a failed request returned above
    // and left the old number.
    const int count = countFromData(result.data());
    if (count != m_needReplyCount) {
        m_needReplyCount = count;
        emit needReplyCountChanged();
    }
    return true;
}

void ComplaintController::clearErrorMessage()
{
    setErrorMessage(QString());
}

void ComplaintController::resetSessionState()
{
    // Works on the members alone, with no request. Properties that were empty already emit
    // nothing.
    setText(m_complaintsJson, QString(), &ComplaintController::complaintsJsonChanged);
    setText(m_selectedComplaintJson, QString(), &ComplaintController::selectedComplaintJsonChanged);
    setText(m_complaintImageJson, QString(), &ComplaintController::complaintImageJsonChanged);
    setText(m_actionResultJson, QString(), &ComplaintController::actionResultJsonChanged);
    if (m_needReplyCount != 0) {
        m_needReplyCount = 0;
        emit needReplyCountChanged();
    }
    setErrorMessage(QString());
}
