/*
 * Listens for dictated phrases on a worker thread and passes them, with status texts, to the owner
 * through queued calls. start() ends any earlier run, then launches run(), which creates, opens,
 * polls and closes the recogniser on that one thread. The atomic m_keepRunning carries the stop
 * request across: stop() clears it and joins. The owner is held as a plain pointer and must
 * outlive the thread.
 */
#include "WindowsSpeechRecognizer.h"

#include "AiVoiceCommandController.h"
#include "VoiceLogging.h"

#include "platform/SystemSpeechRecognizer.h"

#include <QMetaObject>

#include <system_error>

WindowsSpeechRecognizer::WindowsSpeechRecognizer(AiVoiceCommandController* owner, RecognizerFactory factory)
    : m_owner(owner)
    , m_factory(std::move(factory))
{
}

WindowsSpeechRecognizer::~WindowsSpeechRecognizer()
{
    // Destroying a std::thread that is still joinable terminates the program, so the join has to
    // come first.
    stop();
}

int WindowsSpeechRecognizer::waitIntervalMs(bool farFieldEnabled, const QString& sensitivity)
{
    return farFieldEnabled || sensitivity == QLatin1String("high") ? 250 : 500;
}

bool WindowsSpeechRecognizer::start(const QString& microphoneName, bool farFieldEnabled, const QString& sensitivity)
{
    // Assigning to a joinable std::thread would also terminate the program. Because stop() clears
    // the flag, it must be set again after this call and before the thread starts, or the new loop
    // could end at once.
    stop();
    m_keepRunning = true;
    try {
        // The arguments are copied into the thread, so the caller's strings need not outlive this
        // call.
        m_thread = std::thread(&WindowsSpeechRecognizer::run, this, microphoneName, farFieldEnabled, sensitivity);
    } catch (const std::system_error& error) {
        qCWarning(lcVoice).noquote() << "AI voice Windows recognizer thread not created:" << error.what();
        m_keepRunning = false;
        return false;
    }
    return true;
}

void WindowsSpeechRecognizer::stop()
{
    m_keepRunning = false;
    // A thread cannot join itself, so a call from the recogniser thread only clears the flag. A
    // thread whose run() has already returned is still joinable and is joined here.
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
        return;
    qCInfo(lcVoice).noquote() << "AI voice Windows recognizer stopping";
    m_thread.join();
    qCInfo(lcVoice).noquote() << "AI voice Windows recognizer stopped";
}

void WindowsSpeechRecognizer::run(QString microphoneName, bool farFieldEnabled, QString sensitivity)
{
    std::unique_ptr<SystemSpeechRecognizer> recognizer = m_factory ? m_factory() : nullptr;
    QString error;
    // Without a recogniser the error stays empty and the general text is posted; a message from
    // open() takes precedence.
    if (!recognizer || !recognizer->open(microphoneName, &error)) {
        postStatusMessage(error.isEmpty() ? QStringLiteral("未找到可用的系统语音识别引擎") : error);
        return;
    }
    qCInfo(lcVoice).noquote() << "AI voice Windows recognizer started:"
                              << "farField=" << farFieldEnabled << "sensitivity=" << sensitivity
                              << "microphone=" << microphoneName;
    postStatusMessage(QStringLiteral("AI语音收款正在监听"));
    const int intervalMs = waitIntervalMs(farFieldEnabled, sensitivity);
    while (m_keepRunning) {
        QList<SystemSpeechRecognizer::Phrase> phrases;
        QString failureCode;
        const auto result = recognizer->waitForPhrases(intervalMs, &phrases, &failureCode);
        // A timeout is the normal quiet case and leads back to the flag check.
        if (result == SystemSpeechRecognizer::WaitResult::TimedOut)
            continue;
        if (result == SystemSpeechRecognizer::WaitResult::Failed) {
            qCWarning(lcVoice).noquote() << "AI voice Windows recognizer wait failed:" << failureCode;
            postStatusMessage(QStringLiteral("语音识别监听异常，已停止"));
            // Leaves the loop instead of returning, so that close() still runs.
            break;
        }
        for (const SystemSpeechRecognizer::Phrase& phrase : std::as_const(phrases)) {
            const QString text = phrase.text.trimmed();
            if (text.isEmpty())
                continue;
            qCInfo(lcVoice).noquote() << "AI voice Windows event:"
                                      << (phrase.falseRecognition ? "false-recognition" : "recognition")
                                      << "text=" << text;
            // Below the recogniser's confidence: logged for the record, never acted on.
            if (!phrase.falseRecognition)
                postTranscript(text);
        }
    }
    recognizer->close();
    postStatusMessage(QStringLiteral("AI语音收款已停止"));
}

void WindowsSpeechRecognizer::postStatusMessage(const QString& text)
{
    // With the owner as context object, Qt drops calls still queued when it is destroyed. The
    // lambda holds its own copy of the text, as it runs after this function has returned.
    QMetaObject::invokeMethod(
        m_owner, [owner = m_owner, text] { owner->setStatusMessage(text); }, Qt::QueuedConnection);
}

void WindowsSpeechRecognizer::postTranscript(const QString& text)
{
    // Takes the same queue as the status texts, so the owner receives both in the order run()
    // posted them.
    QMetaObject::invokeMethod(
        m_owner, [owner = m_owner, text] { owner->processTranscript(text); }, Qt::QueuedConnection);
}
