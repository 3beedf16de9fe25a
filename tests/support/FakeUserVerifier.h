/*
 * Plays the system's verification service for code that may call it from several threads. The
 * setters store a mode with a value or status; a check or prompt turns the stored pair into a new
 * operation, which is completed at once, left pending or kept for the test to answer. Set the
 * behaviour before the call it should affect, since later changes do not reach operations already
 * handed out. The fake and each operation have a mutex of their own, and completion handlers run
 * with the operation's mutex released.
 */
#pragma once

#include "platform/UserVerifier.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <functional>
#include <memory>

// Scripted system verification: answers availability checks and prompts as the test says, from
// whatever thread calls it, and records every call. A prompt may be held until the test answers it.
class FakeUserVerifier final : public UserVerifier {
public:
    enum class Script { Accept, Cancel, Timeout, Unavailable };
    // How a system request ends: answered with a value, failed with a status, never, or when the test says.
    enum class Mode { Answer, Fail, Never, Held };

    struct Prompt {
        quintptr window = 0;
        QString message;
    };

    // A pending system request; cancelling it completes it as cancelled, as the system does.
    class FakeOperation final : public Operation {
    public:
        void setCompletedHandler(std::function<void()> handler) override
        {
            QMutexLocker lock(&m_mutex);
            if (m_completed) {
                // The handler runs outside the lock because it may call getResults, which takes
                // the same non-recursive mutex and would deadlock.
                lock.unlock();
                if (handler)
                    handler();
                return;
            }
            m_handler = std::move(handler);
        }
        Status getResults(int* value) override
        {
            QMutexLocker lock(&m_mutex);
            if (!m_completed)
                return Status(0x8000000E); // E_ILLEGAL_METHOD_CALL
            *value = m_value;
            return m_status;
        }
        void cancel() override
        {
            {
                QMutexLocker lock(&m_mutex);
                ++m_cancelCount;
            }
            complete(0, Status(0x800704C7)); // ERROR_CANCELLED
        }
        // The first completion wins: after complete(0), a cancel raises the cancel count to 1 but
        // the status stays 0. The handler is moved out under the lock and called after it, so it
        // runs once and can read the results.
        void complete(int value, Status status = 0)
        {
            std::function<void()> handler;
            {
                QMutexLocker lock(&m_mutex);
                if (m_completed)
                    return;
                m_completed = true;
                m_value = value;
                m_status = status;
                handler = std::move(m_handler);
            }
            if (handler)
                handler();
        }
        int cancelCount() const
        {
            QMutexLocker lock(&m_mutex);
            return m_cancelCount;
        }

    private:
        mutable QMutex m_mutex;
        std::function<void()> m_handler;
        bool m_completed = false;
        int m_value = 0;
        Status m_status = 0;
        int m_cancelCount = 0;
    };

    explicit FakeUserVerifier(Script script = Script::Accept) { setScript(script); }

    // Accept stores 0 for both calls, Unavailable turns the availability value to 1, Cancel turns
    // the verification value to 6, and Timeout leaves the prompt pending. The initialise status,
    // window answer and start status stay as they were.
    void setScript(Script script)
    {
        QMutexLocker lock(&m_mutex);
        m_availabilityMode = Mode::Answer;
        m_availabilityValue = script == Script::Unavailable ? 1 : 0;
        m_verificationMode = script == Script::Timeout ? Mode::Never : Mode::Answer;
        m_verificationValue = script == Script::Cancel ? 6 : 0;
    }
    // valueOrStatus is the result under Answer and the error status under Fail; Held and Never
    // ignore it.
    void setAvailability(Mode mode, int valueOrStatus = 0)
    {
        QMutexLocker lock(&m_mutex);
        m_availabilityMode = mode;
        m_availabilityValue = valueOrStatus;
    }
    void setVerification(Mode mode, int valueOrStatus = 0)
    {
        QMutexLocker lock(&m_mutex);
        m_verificationMode = mode;
        m_verificationValue = valueOrStatus;
    }
    void setInitializeStatus(Status status)
    {
        QMutexLocker lock(&m_mutex);
        m_initializeStatus = status;
    }
    void setOwnWindow(bool own)
    {
        QMutexLocker lock(&m_mutex);
        m_ownWindow = own;
    }
    // A failure of the call that starts the prompt itself (an older system without the interop interface).
    void setVerificationStartStatus(Status status)
    {
        QMutexLocker lock(&m_mutex);
        m_verificationStartStatus = status;
    }

    // Answers the held prompt; false when none waits.
    bool answerHeldVerification(int value)
    {
        std::shared_ptr<FakeOperation> held;
        {
            QMutexLocker lock(&m_mutex);
            // Moving the pointer out empties the slot, so a second call returns false. Completing
            // after the lock is released lets the handler call back into this fake.
            held = std::move(m_held);
        }
        if (!held)
            return false;
        held->complete(value);
        return true;
    }

    Status initializeThread() override
    {
        QMutexLocker lock(&m_mutex);
        ++m_initializeCount;
        // A status of zero or above counts as success, so 1 also raises the depth.
        if (m_initializeStatus >= 0)
            ++m_initializedDepth;
        return m_initializeStatus;
    }
    void uninitializeThread() override
    {
        QMutexLocker lock(&m_mutex);
        ++m_uninitializeCount;
        // Falls on every call, so an undo after a failed first initialise shows up as a depth of
        // -1.
        --m_initializedDepth;
    }
    bool isWindowOfThisProcess(quintptr windowHandle) override
    {
        QMutexLocker lock(&m_mutex);
        ++m_windowChecks;
        return windowHandle != 0 && m_ownWindow;
    }
    Status checkAvailabilityAsync(std::shared_ptr<Operation>* operation) override
    {
        QMutexLocker lock(&m_mutex);
        ++m_availabilityChecks;
        return start(m_availabilityMode, m_availabilityValue, operation);
    }
    Status requestVerificationForWindowAsync(
        quintptr windowHandle, const QString& message, std::shared_ptr<Operation>* operation) override
    {
        QMutexLocker lock(&m_mutex);
        // Recorded before the start status is looked at, so a prompt that fails to start still
        // counts, while no operation is created and the out pointer stays untouched.
        m_prompts.append(Prompt { windowHandle, message });
        if (m_verificationStartStatus < 0)
            return m_verificationStartStatus;
        return start(m_verificationMode, m_verificationValue, operation);
    }

    int initializeCount() const { return locked(m_initializeCount); }
    int uninitializeCount() const { return locked(m_uninitializeCount); }
    // Successful initialisations not undone yet.
    int initializedDepth() const { return locked(m_initializedDepth); }
    int windowChecks() const { return locked(m_windowChecks); }
    int availabilityChecks() const { return locked(m_availabilityChecks); }
    QList<Prompt> prompts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_prompts;
    }
    int promptCount() const { return prompts().size(); }
    bool hasHeldVerification() const
    {
        QMutexLocker lock(&m_mutex);
        return bool(m_held);
    }
    // Cancellations of every operation handed out so far.
    int cancelCount() const
    {
        QMutexLocker lock(&m_mutex);
        int count = 0;
        for (const auto& operation : m_operations)
            count += operation->cancelCount();
        return count;
    }

private:
    // Callers hold m_mutex. Completing under that lock calls nobody back, as the new operation has
    // no handler yet; one set later runs at once.
    Status start(Mode mode, int valueOrStatus, std::shared_ptr<Operation>* operation)
    {
        auto created = std::make_shared<FakeOperation>();
        m_operations.append(created);
        switch (mode) {
        case Mode::Answer:
            created->complete(valueOrStatus);
            break;
        case Mode::Fail:
            created->complete(0, Status(valueOrStatus));
            break;
        case Mode::Held:
            // There is one slot for both kinds of request, so a later held one replaces the
            // earlier, which then stays pending unless cancelled.
            m_held = created;
            break;
        case Mode::Never:
            break;
        }
        *operation = created;
        // Fail also returns 0: the request starts, and its error comes from getResults.
        return 0;
    }
    // Takes a reference so that the counter is read under the lock; a by-value parameter would be
    // copied before it.
    int locked(const int& value) const
    {
        QMutexLocker lock(&m_mutex);
        return value;
    }

    mutable QMutex m_mutex;
    Mode m_availabilityMode = Mode::Answer;
    int m_availabilityValue = 0;
    Mode m_verificationMode = Mode::Answer;
    int m_verificationValue = 0;
    Status m_initializeStatus = 0;
    Status m_verificationStartStatus = 0;
    bool m_ownWindow = true;
    int m_initializeCount = 0;
    int m_uninitializeCount = 0;
    int m_initializedDepth = 0;
    int m_windowChecks = 0;
    int m_availabilityChecks = 0;
    QList<Prompt> m_prompts;
    QList<std::shared_ptr<FakeOperation>> m_operations;
    std::shared_ptr<FakeOperation> m_held;
};
