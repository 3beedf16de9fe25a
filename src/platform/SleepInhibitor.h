#pragma once

#include <QObject>
#include <QString>

// Keeps the system from sleeping while held (the thread execution state on Windows).
// Taking the hold may finish later: exactly one of held() or refused() answers each hold().
class SleepInhibitor : public QObject {
    Q_OBJECT
public:
    // Full also keeps the machine up when someone asks it to sleep; Reduced only stops idle sleep.
    enum class Strength { Full, Reduced };

    using QObject::QObject;
    ~SleepInhibitor() override = default;

    virtual void hold(Strength strength) = 0;
    // Gives the hold back; nothing happens without one.
    virtual void release() = 0;
    virtual bool isHeld() const = 0;

signals:
    void held();
    void refused(const QString& reason);
};
