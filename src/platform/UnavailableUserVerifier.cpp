#include "UnavailableUserVerifier.h"

namespace {

// A request the system has already answered.
class AnsweredOperation final : public UserVerifier::Operation {
public:
    explicit AnsweredOperation(int value)
        : m_value(value)
    {
    }
    void setCompletedHandler(std::function<void()> handler) override
    {
        if (handler)
            handler();
    }
    UserVerifier::Status getResults(int* value) override
    {
        *value = m_value;
        return 0;
    }
    void cancel() override { }

private:
    int m_value;
};

} // namespace

bool UnavailableUserVerifier::isWindowOfThisProcess(quintptr windowHandle)
{
    // X11 and Wayland offer no reliable owner-process lookup for a window id; the handle comes
    // from this program's own focus window, and no prompt is ever shown here anyway.
    return windowHandle != 0;
}

UserVerifier::Status UnavailableUserVerifier::checkAvailabilityAsync(std::shared_ptr<Operation>* operation)
{
    *operation = std::make_shared<AnsweredOperation>(noDeviceValue);
    return 0;
}

UserVerifier::Status UnavailableUserVerifier::requestVerificationForWindowAsync(
    quintptr windowHandle, const QString& message, std::shared_ptr<Operation>* operation)
{
    Q_UNUSED(windowHandle)
    Q_UNUSED(message)
    *operation = std::make_shared<AnsweredOperation>(noDeviceValue);
    return 0;
}
