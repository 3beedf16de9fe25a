#include "PersistentLog.h"

#include "LogRedaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iterator>
#include <limits>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A busy day writes a few MiB; a runaway loop must not fill the disk.
constexpr qint64 defaultSizeLimit = 32LL * 1024 * 1024;
// The writer waits for a burst of lines to pause this long before it writes them: writing while the
// GUI thread still logs would only slow both down. A burst goes out after writerMaxDelay at the latest.
constexpr auto writerQuiet = std::chrono::milliseconds(5);
constexpr auto writerMaxDelay = std::chrono::milliseconds(200);
// Nor does it write sooner than this after a batch's first line: a steady trickle of lines (a
// notice every few tens of milliseconds) goes out a few notices at a time, not with a write and
// two wake-ups of this thread for each.
constexpr auto writerGather = std::chrono::milliseconds(100);
// A burst that fills a batch goes out at once: waiting out the gathering time, a backlog of
// notices filled the queue and its thread wrote every line itself. Not much smaller: a backlog of
// a few hundred notices then goes out after its last line, not while the GUI thread still logs.
constexpr std::size_t writerBatchLines = 8192;
constexpr qsizetype writerBatchChars = 160 * writerBatchLines;
// Lines waiting beyond this are written by the thread that logs: memory stays bounded on a stuck disk.
constexpr std::size_t maxQueuedLines = 20000;

// Messages waiting for the writer, one after the other in one text. Two of these take turns, each
// keeping its capacity: a line costs no allocation of its own, and nothing the logging thread
// allocated is freed by the writer (that would contend for the logging thread's heap).
struct Pending {
    struct Line {
        qint64 epochMs = 0;
        QtMsgType type = QtInfoMsg;
        int contextLine = 0;
        qsizetype fileIndex = -1; // into files; -1 without a source location
        qsizetype offset = 0; // into text
        qsizetype size = 0;
    };
    std::vector<Line> lines;
    QString text;
    // Source file names of the context, copied: a QML message's name does not outlive the call.
    QByteArrayList files;

    // Room for a full batch and the lines logged while the writer comes to take it, so that the
    // logging thread does not grow the queue (a copy, and fresh pages to fault in) during a burst.
    // Only the room used is ever touched.
    void reserveBatch()
    {
        lines.reserve(2 * writerBatchLines);
        text.reserve(2 * writerBatchChars);
    }

    void clear()
    {
        lines.clear();
        text.resize(0);
        files.clear();
    }
};

// Everything below lives for the whole process. Nothing that runs under the
// lock may log through Qt, or the handler would deadlock on it.
struct LogState {
    QMutex lock;
    QString directory;
    QDate lastPruneDate;
    std::function<QDateTime()> clock;
    // The file of the last line, kept open: opening and closing it for every
    // line cost more than the rest of the logging together.
    QFile file;
    QString filePath;
    // The open file's identity, to notice when its name has come to mean another file.
    dev_t fileDevice = 0;
    ino_t fileInode = 0;
    qint64 fileSize = 0;
    qint64 sizeLimit = defaultSizeLimit;
    bool failureReported = false;
    // The local time text (UTF-8) of the last whole second written: converting each line's time alone
    // cost more than the rest of its formatting.
    qint64 cachedSecond = std::numeric_limits<qint64>::min();
    QByteArray cachedSecondText;
    QDate cachedDate;
    // The lines of the batch being written and where each ends, kept with their capacity from one
    // batch to the next (under lock).
    QByteArray batchBytes;
    QList<qsizetype> batchLineEnds;
    QStringEncoder utf8 { QStringEncoder::Utf8, QStringConverter::Flag::Stateless };
    QString dailyPath;
    QDate dailyPathDate;
    QString dailyPathDirectory;

    // Lines of debug and info level wait here for the writer thread. Taken after lock, never before it.
    std::mutex queueLock;
    std::condition_variable wake;
    Pending queue;
    // The other half of the queue, under lock: whoever writes swaps it in and empties it.
    Pending spare;
    std::thread writer;
    bool writerRunning = false;
    bool writerIdle = false; // waiting without a deadline: the next line wakes it
    bool stopRequested = false;
    std::chrono::milliseconds quiet = writerQuiet;
    std::chrono::milliseconds maxDelay = writerMaxDelay;
    // The application whose quit writes what waits, connected once.
    QPointer<QCoreApplication> quitConnected;
    // A platform's "does not support" warnings already written (under lock).
    QSet<QString> platformLacksSaid;
};

LogState& state()
{
    static LogState instance;
    return instance;
}

QDateTime now()
{
    // Read without the lock: tests set the clock before any logging they check.
    const auto& clock = state().clock;
    return clock ? clock() : QDateTime::currentDateTime();
}

const char* levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtWarningMsg:
        return "WARN";
    case QtCriticalMsg:
        return "CRITICAL";
    case QtFatalMsg:
        return "FATAL";
    case QtInfoMsg:
        break;
    }
    return "INFO";
}

void pruneLogsOncePerDayLocked(const QString& directory)
{
    const QDate today = now().date();
    if (state().lastPruneDate == today)
        return;
    state().lastPruneDate = today;
    pruneOldLogs(directory);
}

// A file-size limit (ulimit -f) would otherwise end the whole station with
// SIGXFSZ at the first write past it; ignored, the write just fails.
void ignoreFileSizeSignal()
{
#ifdef SIGXFSZ
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
#endif
}

// Lines are lost when the disk is full or the folder is gone; say so once on
// the console (the log itself cannot carry it) until a line gets through again.
void reportFailureLocked(const QString& filePath, const QString& reason)
{
    LogState& s = state();
    if (s.failureReported)
        return;
    s.failureReported = true;
    std::fprintf(stderr, "persistent log write failed path=%s reason=%s\n", QFile::encodeName(filePath).constData(),
        reason.toLocal8Bit().constData());
    std::fflush(stderr);
}

// A log file for appending that only this user can read. A link standing in
// its place is not followed, and a file of another user is not written to.
int openOwnLogFile(const QString& filePath, struct stat& info, QString* reason)
{
    const int fd = ::open(QFile::encodeName(filePath).constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        *reason = QStringLiteral("not a regular file of this user");
        return -1;
    }
    // A file left with wider bits (by an older build or by hand) is narrowed.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    return fd;
}

bool openLocked(const QString& filePath)
{
    LogState& s = state();
    // Reopened when the day (or the folder) changes, and when the file was
    // removed, moved away or replaced while open.
    if (s.file.isOpen() && s.filePath == filePath) {
        struct stat named { };
        if (::lstat(QFile::encodeName(filePath).constData(), &named) == 0 && named.st_dev == s.fileDevice
            && named.st_ino == s.fileInode)
            return true;
    }
    s.file.close();
    s.filePath.clear();
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        reportFailureLocked(filePath, QStringLiteral("cannot create folder"));
        return false;
    }
    ignoreFileSizeSignal();
    QString reason;
    struct stat info { };
    const int fd = openOwnLogFile(filePath, info, &reason);
    if (fd < 0) {
        reportFailureLocked(filePath, reason);
        return false;
    }
    // Unbuffered: every line reaches the file at once, as if flushed.
    if (!s.file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered,
            QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        reportFailureLocked(filePath, s.file.errorString());
        return false;
    }
    s.filePath = filePath;
    s.fileDevice = info.st_dev;
    s.fileInode = info.st_ino;
    s.fileSize = s.file.size();
    return true;
}

// A folder that only this user can enter, as the session's runtime folder is.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat info { };
    return path.startsWith('/') && ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Today's file grew past the limit: it becomes the spill file ("-1" before
// ".log", replacing an older spill) and a new file starts, so a day keeps at
// most twice the limit and the newest lines.
void rotateLocked(const QString& filePath)
{
    LogState& s = state();
    s.file.close();
    s.filePath.clear();
    s.fileSize = 0;
    const QFileInfo info(filePath);
    const QString spill = info.dir().filePath(info.completeBaseName() + QStringLiteral("-1.") + info.suffix());
    QFile::remove(spill);
    QFile::rename(filePath, spill);
}

// Writes one piece whole or not at all: a partial write is cut away again.
bool writeWholeLocked(QByteArrayView bytes, QString* reason)
{
    LogState& s = state();
    const qint64 written = s.file.write(bytes.data(), bytes.size());
    if (written == bytes.size()) {
        s.fileSize += written;
        return true;
    }
    *reason = s.file.errorString();
    // Cut a partial line away, so the next one starts on a line of its own.
    if (written > 0)
        s.file.resize(s.fileSize);
    return false;
}

// Writes the lines in one call. When that fails they are tried one by one, so that each line is
// either in the file whole or lost alone.
void appendBytesLocked(const QString& filePath, QByteArrayView bytes, const QList<qsizetype>& lineEnds)
{
    LogState& s = state();
    if (!openLocked(filePath))
        return;
    QString reason;
    bool written = writeWholeLocked(bytes, &reason);
    if (!written && lineEnds.size() > 1) {
        written = true;
        qsizetype start = 0;
        for (const qsizetype end : lineEnds) {
            if (!writeWholeLocked(bytes.sliced(start, end - start), &reason)) {
                written = false;
                break;
            }
            start = end;
        }
    }
    if (written) {
        s.failureReported = false;
        return;
    }
    reportFailureLocked(filePath, reason);
    s.file.close();
    s.filePath.clear();
}

// Lines bound for one file, written together. A line is put into bytes() between begin() and end().
class LineBatch {
public:
    LineBatch()
        : m_bytes(state().batchBytes)
        , m_lineEnds(state().batchLineEnds)
    {
    }
    ~LineBatch() { write(); }
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;

    void add(const QString& filePath, const QString& line)
    {
        const qsizetype start = begin(filePath);
        m_bytes += line.toUtf8();
        m_bytes += '\n';
        end(filePath, start);
    }

    // Where the next line starts in bytes().
    qsizetype begin(const QString& filePath)
    {
        if (filePath != m_filePath) {
            write();
            m_filePath = filePath;
        }
        // The open file is checked once per batch, not per line.
        if (m_bytes.isEmpty())
            m_open = openLocked(filePath);
        return m_bytes.size();
    }
    QByteArray& bytes() { return m_bytes; }
    void end(const QString& filePath, qsizetype start)
    {
        LogState& s = state();
        // Today's file grew past the limit: it moves to its spill file before the line that would cross it.
        const qint64 size = s.fileSize + start;
        if (m_open && size > 0 && size + (m_bytes.size() - start) > s.sizeLimit) {
            const QByteArray line = m_bytes.sliced(start);
            m_bytes.truncate(start);
            write();
            if (openLocked(filePath) && s.fileSize > 0)
                rotateLocked(filePath);
            m_bytes += line;
        }
        m_lineEnds.append(m_bytes.size());
    }

    void write()
    {
        if (!m_bytes.isEmpty())
            appendBytesLocked(m_filePath, m_bytes, m_lineEnds);
        // Emptied, not freed: the next batch reuses the room.
        m_bytes.truncate(0);
        m_lineEnds.resize(0);
    }

private:
    QString m_filePath;
    QByteArray& m_bytes;
    QList<qsizetype>& m_lineEnds;
    bool m_open = false;
};

QString composeLine(const QString& timeText, QtMsgType type, const char* file, int line, const QString& message)
{
    QString text
        = timeText + QLatin1Char(' ') + QLatin1String(levelWord(type)) + QLatin1Char(' ') + redactLogSecrets(message);
    if (file && *file && line > 0)
        text += QStringLiteral(" (%1:%2)").arg(QString::fromUtf8(file)).arg(line);
    return text;
}

// The local time of a moment's whole second as text, "yyyy-MM-dd HH:mm:ss" in UTF-8, and its date
// (which names the daily file). Local time moves by whole seconds at most, so the milliseconds are
// only appended.
const QByteArray& localSecondTextLocked(qint64 epochMs, QDate* date)
{
    LogState& s = state();
    const qint64 second = epochMs >= 0 ? epochMs / 1000 : (epochMs - 999) / 1000;
    if (second != s.cachedSecond) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(second * 1000);
        s.cachedSecond = second;
        s.cachedSecondText = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        s.cachedDate = local.date();
    }
    *date = s.cachedDate;
    return s.cachedSecondText;
}

void appendMilliseconds(QByteArray& out, qint64 epochMs, qint64 secondMs)
{
    const int millisecond = int(epochMs - secondMs);
    const char digits[]
        = { '.', char('0' + millisecond / 100), char('0' + millisecond / 10 % 10), char('0' + millisecond % 10) };
    out.append(digits, sizeof digits);
}

void appendNumber(QByteArray& out, int value)
{
    char digits[16];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, end - digits);
}

// A source file name that the line's own words would write differently: not plain ASCII, or
// holding a '%' that the placeholder text would take as one of its own.
bool plainFileName(const char* file)
{
    for (const char* c = file; *c; ++c) {
        if (uchar(*c) >= 0x80 || *c == '%')
            return false;
    }
    return true;
}

void writeLineLocked(
    LineBatch& batch, qint64 epochMs, QtMsgType type, const char* file, int contextLine, QStringView message)
{
    LogState& s = state();
    QDate date;
    const QByteArray& secondText = localSecondTextLocked(epochMs, &date);
    const QString* path = nullptr;
    const QString startupPath = s.directory.isEmpty() ? startupLogFilePath() : QString();
    if (s.directory.isEmpty()) {
        path = &startupPath;
    } else {
        // The file name is made once per day and folder, not for every line.
        if (date != s.dailyPathDate || s.dailyPathDirectory != s.directory) {
            s.dailyPath = dailyLogFilePath(s.directory, date);
            s.dailyPathDate = date;
            s.dailyPathDirectory = s.directory;
        }
        path = &s.dailyPath;
    }
    const bool located = file && *file && contextLine > 0;
    const qsizetype start = batch.begin(*path);
    QByteArray& out = batch.bytes();
    if (mayHoldLogSecrets(message) || (located && !plainFileName(file))) {
        // The rare line that redaction changes: put together as text first.
        QString time = QString::fromUtf8(secondText);
        time += QStringLiteral(".%1").arg(int(epochMs - s.cachedSecond * 1000), 3, 10, QLatin1Char('0'));
        out += composeLine(time, type, file, contextLine, message.toString()).toUtf8();
    } else {
        // Straight into the batch, the message's UTF-8 without a string of its own.
        out += secondText;
        appendMilliseconds(out, epochMs, s.cachedSecond * 1000);
        out += ' ';
        out += levelWord(type);
        out += ' ';
        // A lone surrogate is a '?' in the text's own UTF-8, where the encoder would write U+FFFD.
        const bool surrogates = std::any_of(message.begin(), message.end(), [](QChar c) { return c.isSurrogate(); });
        if (surrogates) {
            out += message.toUtf8();
        } else {
            const qsizetype before = out.size();
            out.resize(before + s.utf8.requiredSpace(message.size()));
            char* const written = s.utf8.appendToBuffer(out.data() + before, message);
            out.truncate(written - out.constData());
        }
        if (located) {
            out += " (";
            out += file;
            out += ':';
            appendNumber(out, contextLine);
            out += ')';
        }
    }
    out += '\n';
    batch.end(*path, start);
    if (!s.directory.isEmpty() && s.lastPruneDate != date) {
        // Pruning removes files, the open one possibly among them: the lines before it are written first.
        batch.write();
        s.lastPruneDate = date;
        pruneOldLogs(s.directory);
    }
}

// Writes every queued line, oldest first. Lines queued before the caller's own are thus on disk
// before it, whichever thread writes.
void writeQueuedLocked(LineBatch& batch)
{
    LogState& s = state();
    Pending& spare = s.spare;
    {
        std::lock_guard<std::mutex> queued(s.queueLock);
        std::swap(spare, s.queue);
    }
    for (const Pending::Line& line : spare.lines) {
        const QByteArray* file = line.fileIndex >= 0 ? &spare.files.at(line.fileIndex) : nullptr;
        writeLineLocked(batch, line.epochMs, line.type, file ? file->constData() : nullptr, line.contextLine,
            QStringView(spare.text).sliced(line.offset, line.size));
    }
    spare.clear();
}

qint64 nowMs()
{
    const auto& clock = state().clock;
    return clock ? clock().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

// True when the writer thread took the line.
bool queueForWriter(qint64 epochMs, QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogState& s = state();
    std::lock_guard<std::mutex> queued(s.queueLock);
    Pending& queue = s.queue;
    if (!s.writerRunning || s.stopRequested || queue.lines.size() >= maxQueuedLines)
        return false;
    Pending::Line line;
    line.epochMs = epochMs;
    line.type = type;
    if (context.file && *context.file && context.line > 0) {
        line.fileIndex = queue.files.size();
        queue.files.append(QByteArray(context.file));
        line.contextLine = context.line;
    }
    line.offset = queue.text.size();
    line.size = message.size();
    queue.text.append(message);
    queue.lines.push_back(line);
    // One wake-up for the first line and one for a full batch, none for the lines between.
    if (s.writerIdle || queue.lines.size() == writerBatchLines)
        s.wake.notify_one();
    return true;
}

void writerLoop()
{
    LogState& s = state();
    for (;;) {
        {
            std::unique_lock<std::mutex> queued(s.queueLock);
            s.writerIdle = true;
            s.wake.wait(queued, [&s] { return !s.queue.lines.empty() || s.stopRequested; });
            s.writerIdle = false;
            const auto first = std::chrono::steady_clock::now();
            const auto deadline = first + s.maxDelay;
            const auto writeNow = [&s] { return s.stopRequested || s.queue.lines.size() >= writerBatchLines; };
            s.wake.wait_until(queued, std::min(first + writerGather, deadline), writeNow);
            std::size_t seen = 0;
            while (!writeNow() && s.queue.lines.size() != seen && std::chrono::steady_clock::now() < deadline) {
                seen = s.queue.lines.size();
                const auto quietEnd = std::min(std::chrono::steady_clock::now() + s.quiet, deadline);
                s.wake.wait_until(queued, quietEnd, writeNow);
            }
        }
        QMutexLocker locker(&s.lock);
        LineBatch batch;
        writeQueuedLocked(batch);
        batch.write();
        std::lock_guard<std::mutex> queued(s.queueLock);
        if (s.stopRequested && s.queue.lines.empty())
            return;
    }
}

} // namespace

QString formatPersistentLogLine(
    QtMsgType type, const QMessageLogContext& context, const QString& message, const QDateTime& time)
{
    return composeLine(
        time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), type, context.file, context.line, message);
}

QtMsgType persistentLogLevel(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only Qt's own words: its uncategorised messages and its "qt." categories.
    const QByteArrayView category(context.category ? context.category : "");
    if (type != QtWarningMsg || (category != "default" && !category.startsWith("qt.")))
        return type;
    // The audio device list finding no PulseAudio server, and each media player's sink refused by it.
    if (message == QLatin1String("PulseAudioService: pa_context_connect() failed")
        || message.startsWith(QLatin1String("Warning: \"Failed to connect: ")))
        return QtInfoMsg;
    return type;
}

void installPersistentMessageHandler(QtMsgType givenType, const QMessageLogContext& context, const QString& message)
{
    const QtMsgType type = persistentLogLevel(givenType, context, message);
    // A platform plugin warns of a call it lacks (raise() offscreen) each time the call is made; the
    // first says it all, the rest would be a synchronous write each.
    if (type == QtWarningMsg && message.startsWith(QLatin1StringView("This plugin does not support "))) {
        QMutexLocker locker(&state().lock);
        if (state().platformLacksSaid.contains(message))
            return;
        state().platformLacksSaid.insert(message);
    }
    const qint64 epochMs = nowMs();
    // A warning and worse is on disk when the call returns, with every line before it.
    const bool urgent = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
    if (!urgent && queueForWriter(epochMs, type, context, message))
        return;
    QMutexLocker locker(&state().lock);
    LineBatch batch;
    writeQueuedLocked(batch);
    writeLineLocked(batch, epochMs, type, context.line > 0 ? context.file : nullptr, context.line, message);
    batch.write();
}

void flushPersistentLog()
{
    QMutexLocker locker(&state().lock);
    LineBatch batch;
    writeQueuedLocked(batch);
    batch.write();
}

void startPersistentLogWriter()
{
    LogState& s = state();
    // The lines waiting at the quit are written there, not only at the exit: a program can still be
    // killed in between (a session that ends, a watchdog).
    QCoreApplication* app = QCoreApplication::instance();
    if (app && s.quitConnected != app) {
        s.quitConnected = app;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { flushPersistentLog(); });
    }
    {
        QMutexLocker locker(&s.lock);
        s.spare.reserveBatch();
    }
    std::lock_guard<std::mutex> queued(s.queueLock);
    if (s.writerRunning)
        return;
    s.queue.reserveBatch();
    s.writerRunning = true;
    s.stopRequested = false;
    s.writer = std::thread(writerLoop);
    // A program that ends without stopping the writer still gets its last lines written.
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(stopPersistentLogWriter); });
}

void stopPersistentLogWriter()
{
    LogState& s = state();
    {
        std::lock_guard<std::mutex> queued(s.queueLock);
        if (!s.writerRunning)
            return;
        s.stopRequested = true;
        s.wake.notify_one();
    }
    s.writer.join();
    std::lock_guard<std::mutex> queued(s.queueLock);
    s.writerRunning = false;
    s.stopRequested = false;
}

void setPersistentLogDirectory(const QString& path)
{
    QMutexLocker locker(&state().lock);
    // Lines logged before the change go where they were bound.
    LineBatch batch;
    writeQueuedLocked(batch);
    batch.write();
    state().directory = QDir::cleanPath(path);
    if (state().directory.isEmpty())
        return;
    QDir().mkpath(state().directory);
    pruneLogsOncePerDayLocked(state().directory);
}

QString persistentLogDirectory()
{
    QMutexLocker locker(&state().lock);
    return state().directory;
}

void appendLogLine(const QString& filePath, const QString& line)
{
    QMutexLocker locker(&state().lock);
    LineBatch batch;
    writeQueuedLocked(batch);
    batch.add(filePath, line);
    batch.write();
}

QString dailyLogFilePath(const QString& directory)
{
    return dailyLogFilePath(directory, now().date());
}

QString dailyLogFileName(const QDate& date)
{
    return QStringLiteral("cashier-%1.log").arg(date.toString(QStringLiteral("yyyyMMdd")));
}

QString dailyLogFilePath(const QString& directory, const QDate& date)
{
    return QDir(directory).filePath(dailyLogFileName(date));
}

QString defaultPersistentLogDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("logs"));
}

QString startupLogFilePath()
{
    // Never the shared temporary folder, where another user could read the log or plant
    // a link in its place. Qt's own runtime-folder lookup is not used: it may warn, and
    // this runs inside the message handler.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QString folder = isPrivateFolder(runtime) ? QFile::decodeName(runtime) : QString();
    // The generic cache folder: the application's own is named only later in the start.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir(folder).filePath(QStringLiteral("jglszzq-neijdbx-startup.log"));
}

void pruneLogsOncePerDay(const QString& directory)
{
    QMutexLocker locker(&state().lock);
    pruneLogsOncePerDayLocked(directory);
}

void pruneOldLogs(const QString& directory)
{
    const QDir dir(directory);
    if (directory.isEmpty() || !dir.exists())
        return;
    const QDateTime cutOff = now().addDays(-7);
    const QFileInfoList entries
        = dir.entryInfoList({ QStringLiteral("*.log") }, QDir::Files | QDir::Writable, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        // A file without any write bit counts as read-only even where the user
        // (root) could write it anyway, like the Windows read-only attribute.
        if (!(entry.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)))
            continue;
        if (entry.lastModified() < cutOff)
            QFile::remove(entry.absoluteFilePath());
    }
}

void setPersistentLogClock(std::function<QDateTime()> clock)
{
    QMutexLocker locker(&state().lock);
    state().clock = std::move(clock);
}

void setPersistentLogWriterDelays(std::chrono::milliseconds quiet, std::chrono::milliseconds maxDelay)
{
    LogState& s = state();
    std::lock_guard<std::mutex> queued(s.queueLock);
    s.quiet = quiet.count() > 0 ? quiet : writerQuiet;
    s.maxDelay = maxDelay.count() > 0 ? maxDelay : writerMaxDelay;
}

void setPersistentLogSizeLimit(qint64 bytes)
{
    QMutexLocker locker(&state().lock);
    state().sizeLimit = bytes > 0 ? bytes : defaultSizeLimit;
}
