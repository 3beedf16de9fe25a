#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// A socat pseudo-terminal pair: the station opens stationPath, the box sits on boxPath.
class PtyPair {
public:
    ~PtyPair();
    bool start();
    // Ends socat: to the station this is an unplugged device.
    void unplug();

    QString stationPath;
    QString boxPath;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_socat;
};

// The scanner box at the far end of a pair. A thread of its own records every byte
// the station writes and answers trigger frames with the acknowledgement, because
// the station blocks its own thread while it waits for that answer.
class FakeScannerBox {
public:
    explicit FakeScannerBox(const QString& path, bool answerTriggers = true);
    ~FakeScannerBox();
    FakeScannerBox(const FakeScannerBox&) = delete;
    FakeScannerBox& operator=(const FakeScannerBox&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    void setAnswerTriggers(bool answer) { m_answer = answer; }
    void send(const QByteArray& bytes);

    QByteArray received() const;
    // What the station wrote, cut into 9-byte command frames.
    QList<QByteArray> frames() const;
    void clearReceived();

private:
    void run();

    int m_fd = -1;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_answer { true };
    mutable std::mutex m_mutex;
    QByteArray m_received;
    qsizetype m_scannedUpTo = 0;
    std::thread m_thread;
};
