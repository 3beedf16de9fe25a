#pragma once

#include "printing/PrintService.h"

#include <QMutex>
#include <QStringList>
#include <QThread>

// A print service for other modules' tests: records every script handed in (from any thread),
// accepts or refuses as scripted, and notes the thread that printed last.
class RecordingPrintService final : public PrintService {
public:
    bool print(const QString& script) override;

    QStringList scripts() const; // every script handed in, accepted or not
    int printCount() const;
    QThread* lastThread() const;
    void setAccept(bool accept); // what print() returns for a non-blank script (true at first)

private:
    mutable QMutex m_mutex;
    QStringList m_scripts;
    QThread* m_lastThread = nullptr;
    bool m_accept = true;
};
