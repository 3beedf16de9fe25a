#pragma once

#include "platform/UserVerifier.h"

#include <QString>
#include <QtGlobal>

// Asks the operating system to verify the person at the computer and turns every outcome (answer,
// refusal, failed call, timeout) into a flag and a message the cashier can act on. Both calls block
// their thread until the system answers or the time limit passes; neither throws.
namespace WindowsHello {

using HResult = UserVerifier::Status;

inline constexpr HResult timeoutHResult = HResult(0x800705B4);
inline constexpr HResult noInterfaceHResult = HResult(0x80004002);
inline constexpr HResult classNotRegisteredHResult = HResult(0x80040154);
inline constexpr HResult changedModeHResult = HResult(0x80010106);

// Available or verified, and the user-facing text when not.
struct Result {
    bool ok = false;
    QString message; // empty when ok
};

struct Limits {
    int availabilityMs = 12000;
    int verificationMs = 90000;
};

QString ownerWindowRefusalMessage();
// "0x800705B4" style: eight hex digits, upper case.
QString hresultText(HResult code);

Result windowsHelloAvailabilityMessage(int value);
Result windowsHelloVerificationMessage(int value);
// Logs the failed call and chooses its message.
Result windowsHelloFailureMessage(const QString& operationName, HResult code);

// Waits for the operation's answer; after the limit it cancels the operation and fails with the timeout code.
HResult awaitResult(UserVerifier::Operation& operation, int limitMs, int* value);

Result checkWindowsHelloAvailability(UserVerifier& verifier, const Limits& limits = {});
Result requestWindowsHelloVerification(
    UserVerifier& verifier, quintptr windowHandle, const QString& prompt, const Limits& limits = {});

} // namespace WindowsHello
