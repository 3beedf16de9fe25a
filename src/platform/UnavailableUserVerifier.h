#pragma once

#include "UserVerifier.h"

// Linux: there is no Windows Hello, so the system answers every check and request at once with
// "no verification device" and the callers take their password path.
class UnavailableUserVerifier final : public UserVerifier {
public:
    static constexpr int noDeviceValue = 1;

    Status initializeThread() override { return 0; }
    void uninitializeThread() override { }
    bool isWindowOfThisProcess(quintptr windowHandle) override;
    Status checkAvailabilityAsync(std::shared_ptr<Operation>* operation) override;
    Status requestVerificationForWindowAsync(
        quintptr windowHandle, const QString& message, std::shared_ptr<Operation>* operation) override;
};
