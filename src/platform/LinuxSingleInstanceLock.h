#pragma once

#include "SingleInstanceLock.h"

#include <QLockFile>
#include <memory>

// A per-user lock file in the user's runtime folder. A lock left by a crashed
// process (its pid no longer runs) is taken over, like a mutex whose owner died.
class LinuxSingleInstanceLock final : public SingleInstanceLock {
public:
    // mutexName may carry a Windows session prefix ("Local\..."); directory
    // defaults to the user's runtime folder.
    explicit LinuxSingleInstanceLock(const QString& mutexName, const QString& directory = {});
    ~LinuxSingleInstanceLock() override;

    bool create(QString* error) override;
    bool alreadyExists() const override { return m_alreadyExists; }
    void release() override;

    QString lockFilePath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_alreadyExists = false;
};
