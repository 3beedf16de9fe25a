#include "RealVoiceSnippets.h"

#include "SpeechLogging.h"
#include "core/Crypto.h"
#include "core/Money.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

const QString kResourceFolder = QStringLiteral(":/assets/sound/");
const QString kMp3 = QStringLiteral(".mp3");

bool containsAny(const QString& text, std::initializer_list<QStringView> words)
{
    for (QStringView word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// -1 when the text holds no amount or one outside the 32-bit cent range. The amount is the first
// run of ASCII digits with up to two decimals after a point; read by hand, as it is for every
// announcement: a regular expression's match cost more than the rest of the mapping.
qint64 amountCentsInText(const QString& text)
{
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size && !isAsciiDigit(text.at(start)))
        ++start;
    if (start == size)
        return -1;
    qsizetype end = start;
    while (end < size && isAsciiDigit(text.at(end)))
        ++end;
    if (end + 1 < size && text.at(end) == QLatin1Char('.') && isAsciiDigit(text.at(end + 1))) {
        end += 2;
        if (end < size && isAsciiDigit(text.at(end)))
            ++end;
    }
    const std::optional<qint64> cents = Money::yuanTextToCents(QStringView(text).mid(start, end - start));
    if (!cents || *cents > std::numeric_limits<qint32>::max())
        return -1;
    return *cents;
}

} // namespace

QString digitSnippet(int digit)
{
    static const QString names[10] = { QStringLiteral("0.mp3"), QStringLiteral("1.mp3"), QStringLiteral("2.mp3"),
        QStringLiteral("3.mp3"), QStringLiteral("4.mp3"), QStringLiteral("5.mp3"), QStringLiteral("6.mp3"),
        QStringLiteral("7.mp3"), QStringLiteral("8.mp3"), QStringLiteral("9.mp3") };
    return names[qBound(0, digit, 9)];
}

QStringList thousandsGroupSnippets(int n)
{
    QStringList out;
    if (n <= 0)
        return out;
    n = qMin(n, 9999);
    const int th = n / 1000;
    const int h = n / 100 % 10;
    const int t = n / 10 % 10;
    const int u = n % 10;
    if (th > 0)
        out << digitSnippet(th) << QStringLiteral("千.mp3");
    if (h > 0)
        out << digitSnippet(h) << QStringLiteral("百.mp3");
    else if (th > 0 && (t > 0 || u > 0))
        out << digitSnippet(0);
    if (t > 0) {
        // Ten to nineteen are said 十…, without a leading 一.
        if (!(t == 1 && th == 0 && h == 0))
            out << digitSnippet(t);
        out << QStringLiteral("十.mp3");
    } else if (h > 0 && u > 0) {
        out << digitSnippet(0);
    }
    if (u > 0)
        out << digitSnippet(u);
    return out;
}

QStringList yuanSnippets(qint64 yuan)
{
    if (yuan <= 0)
        return { digitSnippet(0) };
    QStringList out;
    const qint64 high = yuan / 10000;
    const int low = int(yuan % 10000);
    if (high > 0) {
        out << thousandsGroupSnippets(int(qMin<qint64>(high, 9999))) << QStringLiteral("万.mp3");
        if (low >= 1 && low <= 999)
            out << digitSnippet(0);
    }
    out << thousandsGroupSnippets(low);
    return out;
}

QStringList amountSnippets(qint64 cents)
{
    cents = qMax<qint64>(0, cents);
    QStringList out = yuanSnippets(cents / 100);
    const int fraction = int(cents % 100);
    if (fraction > 0) {
        out << QStringLiteral("点.mp3") << digitSnippet(fraction / 10);
        if (fraction % 10 != 0)
            out << digitSnippet(fraction % 10);
    }
    out << QStringLiteral("元.mp3");
    return out;
}

QString paymentPrefixSnippet(const QString& text)
{
    if (containsAny(text, { u"微信" }))
        return QStringLiteral("微信收款.mp3");
    if (containsAny(text, { u"支付宝" }))
        return QStringLiteral("支付宝收款.mp3");
    if (containsAny(text, { u"银联", u"云闪付" }))
        return QStringLiteral("银联收款.mp3");
    if (containsAny(text, { u"数字货币", u"数字人民币" }))
        return QStringLiteral("数字货币收款.mp3");
    if (containsAny(text, { u"成功收款", u"收款成功", u"支付成功" }))
        return QStringLiteral("成功收款.mp3");
    return {};
}

QStringList realVoiceSnippetsForMessage(const QString& message)
{
    const QString text = message.trimmed();
    if (text.isEmpty() || text.contains(QStringLiteral("核销")))
        return {};
    if (text.contains(QStringLiteral("密码")) && text.contains(QStringLiteral("指纹"))
        && text.contains(QStringLiteral("确认")))
        return { QStringLiteral("请在手机上确认密码或指纹.mp3") };

    const qint64 cents = amountCentsInText(text);
    if (text.contains(QStringLiteral("本次消费"))) {
        QStringList out { QStringLiteral("本次消费.mp3") };
        if (cents >= 0)
            out << amountSnippets(cents);
        if (text.contains(QStringLiteral("付款码")))
            out << QStringLiteral("请展示付款码.mp3");
        return out;
    }
    const QString prefix = paymentPrefixSnippet(text);
    if (!prefix.isEmpty()) {
        QStringList out { prefix };
        if (cents >= 0)
            out << amountSnippets(cents);
        return out;
    }
    // A whole-sentence recording is named after its sentence; a name that would leave
    // the snippet folder is never one.
    if (text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')))
        return {};
    return { text + kMp3 };
}

bool lacksSentenceRecording(const QString& text, const QStringList& names)
{
    return names.size() == 1 && names.constFirst() == text.trimmed() + kMp3
        && !QFile::exists(kResourceFolder + names.constFirst());
}

QByteArray stripMp3Tags(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    qsizetype end = size;
    if (size >= 10 && bytes.startsWith("ID3")) {
        qint64 tagSize = 0;
        for (int i = 6; i <= 9; ++i)
            tagSize = (tagSize << 7) | (quint8(bytes.at(i)) & 0x7f);
        tagSize += (quint8(bytes.at(5)) & 0x10) ? 20 : 10;
        start = qsizetype(qMin<qint64>(tagSize, size));
    }
    if (end - start >= 128 && bytes.mid(size - 128, 3) == "TAG")
        end = size - 128;
    if (end <= start)
        return {};
    return bytes.mid(start, end - start);
}

namespace {

// The joined file a snippet list made in this process, so a repeated announcement needs
// neither the snippets nor their hash again.
struct JoinedFile {
    QString path;
    qint64 size = 0;
};

bool isJoinedFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}\\.mp3$"));
    return pattern.match(name).hasMatch();
}

// The joined files of the cache folder in the order of their last use, kept in memory:
// the folder is listed once, with each file's time read once, and a new file then costs
// a few map steps instead of a listing and a sort by times read from the disk. A file a
// player still needs is held: it leaves the order until its last hold is released, so
// pruning never reaches it.
class JoinedFileCache {
public:
    void useFolder(const QString& folder)
    {
        if (folder == m_folder)
            return;
        m_folder = folder;
        m_entries.clear();
        m_order.clear();
        m_bytes = 0;
        struct Found {
            qint64 usedMs;
            QString name;
            qint64 size;
        };
        std::vector<Found> found;
        const QFileInfoList infos = QDir(folder).entryInfoList({ QStringLiteral("*.mp3") }, QDir::Files);
        constexpr QFile::Permissions othersMay = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        for (const QFileInfo& info : infos) {
            if (!isJoinedFileName(info.fileName()))
                continue;
            found.push_back({ info.lastRead().toMSecsSinceEpoch(), info.fileName(), info.size() });
            // Earlier builds wrote them with the usual mode.
            if (info.permissions() & othersMay)
                QFile::setPermissions(info.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner);
        }
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            return a.usedMs != b.usedMs ? a.usedMs < b.usedMs : a.name < b.name;
        });
        for (const Found& file : found)
            touch(file.name, file.size);
    }

    // The file was just written or used again.
    void touch(const QString& name, qint64 size)
    {
        auto entry = m_entries.find(name);
        if (entry == m_entries.end()) {
            entry = m_entries.insert(name, Entry { size, 0 });
            m_bytes += size;
        } else {
            m_bytes += size - entry->size;
            entry->size = size;
            m_order.erase(entry->stamp);
            entry->stamp = 0;
        }
        if (!m_holds.contains(m_folder + QLatin1Char('/') + name))
            placeNewest(entry.key(), *entry);
    }

    void hold(const QString& path)
    {
        ++m_holds[path];
        const auto entry = entryOf(path);
        if (entry != m_entries.end() && entry->stamp != 0) {
            m_order.erase(entry->stamp);
            entry->stamp = 0;
        }
    }

    void release(const QString& path)
    {
        const auto held = m_holds.find(path);
        if (held == m_holds.end() || --*held > 0)
            return;
        m_holds.erase(held);
        // Just played, so just used.
        const auto entry = entryOf(path);
        if (entry != m_entries.end() && entry->stamp == 0)
            placeNewest(entry.key(), *entry);
    }

    // Once the folder is past its limits, drops the least recently used files that are
    // not held until it is within them again, with a tenth of the file count to spare so
    // that the next files do not each drop one; gives their paths for deletion. The file
    // named keep stays. Held files count towards the limits, so the folder may stay
    // above them while many announcements wait.
    QStringList prune(const RealVoiceCacheLimits& limits, const QString& keep)
    {
        QStringList dropped;
        if (m_entries.size() <= limits.maxFiles && m_bytes <= limits.maxBytes)
            return dropped;
        const qsizetype files = limits.maxFiles - limits.maxFiles / 10;
        auto oldest = m_order.begin();
        while ((m_entries.size() > files || m_bytes > limits.maxBytes) && oldest != m_order.end()) {
            const QString name = oldest->second;
            if (name == keep) {
                ++oldest;
                continue;
            }
            dropped.append(m_folder + QLatin1Char('/') + name);
            const auto entry = m_entries.find(name);
            m_bytes -= entry->size;
            m_entries.erase(entry);
            oldest = m_order.erase(oldest);
        }
        return dropped;
    }

    void forget(const QString& name)
    {
        const auto entry = m_entries.find(name);
        if (entry == m_entries.end())
            return;
        m_order.erase(entry->stamp);
        m_bytes -= entry->size;
        m_entries.erase(entry);
    }

    // True when the path names a file of the folder as this process knows it.
    bool knows(const QString& path) { return entryOf(path) != m_entries.end(); }

    // True when the folder holds the file with that size, as far as this process knows.
    bool hasFile(const QString& name, qint64 size) const
    {
        const auto entry = m_entries.constFind(name);
        return entry != m_entries.cend() && entry->size == size;
    }

    qsizetype fileCount() const { return m_entries.size(); }
    qint64 bytes() const { return m_bytes; }

private:
    // stamp orders the uses; 0 while the file is held and out of the order.
    struct Entry {
        qint64 size = 0;
        quint64 stamp = 0;
    };

    QHash<QString, Entry>::iterator entryOf(const QString& path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash < 0 || QStringView(path).left(slash) != m_folder)
            return m_entries.end();
        return m_entries.find(path.mid(slash + 1));
    }

    void placeNewest(const QString& name, Entry& entry)
    {
        entry.stamp = m_nextStamp++;
        m_order.emplace(entry.stamp, name);
    }

    QString m_folder;
    QHash<QString, Entry> m_entries; // by file name
    std::map<quint64, QString> m_order; // oldest use first
    QHash<QString, int> m_holds; // by path, whatever the folder
    quint64 m_nextStamp = 1;
    qint64 m_bytes = 0;
};

// The hash states after the beginnings of snippet lists hashed before. Announcements share their
// first snippets (the prefix, the leading digits and units), so a new amount hashes only the
// snippets after the longest beginning it shares, instead of its whole file again. A name stands
// for its frames: they are read once per process.
class DigestBeginnings {
public:
    void hash(const QStringList& names, const QList<QByteArray>& parts, Sha256Stream& out)
    {
        if (parts.size() != names.size()) {
            for (const QByteArray& part : parts)
                out.addData(part);
            return;
        }
        std::lock_guard lock(m_mutex);
        // Bounded: a few hundred kilobytes of states at most.
        if (m_nodes.size() + size_t(names.size()) > MaxStates)
            m_nodes.clear();
        if (m_nodes.empty())
            m_nodes.push_back({ std::make_unique<Sha256Stream>(), {} });
        size_t node = 0;
        qsizetype shared = 0;
        for (; shared < names.size(); ++shared) {
            const size_t next = m_nodes[node].find(names.at(shared));
            if (next == 0)
                break;
            node = next;
        }
        out.copyStateFrom(*m_nodes[node].state);
        for (qsizetype i = shared; i < names.size(); ++i) {
            out.addData(parts.at(i));
            auto state = std::make_unique<Sha256Stream>();
            state->copyStateFrom(out);
            m_nodes.push_back({ std::move(state), {} });
            m_nodes[node].next.emplace_back(names.at(i), m_nodes.size() - 1);
            node = m_nodes.size() - 1;
        }
    }

private:
    static constexpr size_t MaxStates = 2048;
    struct Node {
        // The node after the snippet named, or 0 (the first node follows none).
        size_t find(const QString& name) const
        {
            for (const auto& [nextName, index] : next) {
                if (nextName == name)
                    return index;
            }
            return 0;
        }
        std::unique_ptr<Sha256Stream> state;
        // By the following snippet's name: a few dozen snippets at most, so a short list looked
        // through, where a hash per node cost a kilobyte and its allocations for every new amount.
        std::vector<std::pair<QString, size_t>> next;
    };
    std::mutex m_mutex;
    std::vector<Node> m_nodes; // the first is the empty beginning
};

DigestBeginnings& digestBeginnings()
{
    static DigestBeginnings beginnings;
    return beginnings;
}

std::mutex cacheMutex;
// Files of the folder being deleted outside the lock; a new file of the same name waits for them.
std::condition_variable deletionDone;

QSet<QString>& pendingDeletions()
{
    static QSet<QString> paths;
    return paths;
}

// Taken by the GUI thread for every text, so never held while the disk works.
std::mutex snippetMutex;

QHash<QString, JoinedFile>& joinedIndex()
{
    static QHash<QString, JoinedFile> index;
    return index;
}

JoinedFileCache& joinedFileCache()
{
    static JoinedFileCache cache;
    return cache;
}

QString cacheRoot()
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return root.isEmpty() ? QDir::tempPath() : root;
}

QString joinedIndexKey(const QString& root, const QStringList& names)
{
    return root + QLatin1Char('\n') + names.join(QLatin1Char('\n'));
}

// The access time on the disk is the file's last use for the next process: set on every
// reuse, so the order of use outlives a restart.
void markUsed(const QString& path)
{
    // One system call: a file opened to set its time costs four, on every announcement.
    const struct timespec times[2] = { { 0, UTIME_NOW }, { 0, UTIME_OMIT } };
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

enum class NewFile { Written, NotOpened, Incomplete };

// Writes a new file of the cache from its parts in three system calls (QFile would add a stat,
// and a joined copy of the parts); an incomplete one is removed.
NewFile writeNewFile(const QString& path, const QList<QByteArray>& parts, qsizetype size)
{
    const QByteArray name = QFile::encodeName(path);
    // Owner-only like the station's other files: what was announced is the shop's business.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return NewFile::NotOpened;
    std::vector<iovec> pieces;
    pieces.reserve(size_t(parts.size()));
    for (const QByteArray& part : parts)
        pieces.push_back({ const_cast<char*>(part.constData()), size_t(part.size()) });
    qsizetype done = 0;
    size_t first = 0;
    while (done < size && first < pieces.size()) {
        const ssize_t n = ::writev(fd, pieces.data() + first, int(qMin<size_t>(pieces.size() - first, IOV_MAX)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
        // Past the pieces written whole, into the one written in part.
        size_t left = size_t(n);
        while (first < pieces.size() && left >= pieces[first].iov_len)
            left -= pieces[first++].iov_len;
        if (left > 0) {
            pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + left;
            pieces[first].iov_len -= left;
        }
    }
    const bool closed = ::close(fd) == 0;
    if (done == size && closed)
        return NewFile::Written;
    ::unlink(name.constData());
    return NewFile::Incomplete;
}

// The tag-stripped frames of one snippet, read from the resources once per process;
// empty, with the warning, when the snippet is missing or has no frames.
QByteArray snippetFrames(const QString& name)
{
    static QHash<QString, QByteArray> known;
    {
        std::lock_guard lock(snippetMutex);
        const auto found = known.constFind(name);
        if (found != known.cend())
            return *found;
    }
    const QString path = kResourceFolder + name;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSpeech).noquote() << "Real voice sound file missing:" << path;
        return {};
    }
    const QByteArray frames = stripMp3Tags(file.readAll());
    if (frames.isEmpty()) {
        qCWarning(lcSpeech).noquote() << "Real voice sound file has no playable mp3 frames:" << path;
        return {};
    }
    // Only snippets of the resources get here, so this holds a few dozen entries at most.
    std::lock_guard lock(snippetMutex);
    known.insert(name, frames);
    return frames;
}

// Makes "sound/combined" under the root the first time the root is used (or again when
// asked); false when it cannot be made.
bool makeJoinedFolder(const QString& root, bool again)
{
    static QString madeUnder;
    {
        std::lock_guard lock(cacheMutex);
        if (!again && madeUnder == root)
            return true;
    }
    QDir folder(root);
    if (!folder.mkpath(QStringLiteral("sound/combined")) || !folder.cd(QStringLiteral("sound/combined")))
        return false;
    std::lock_guard lock(cacheMutex);
    madeUnder = root;
    return true;
}

// Deletes files dropped from the cache, unless one was joined again meanwhile. The deletion
// itself runs outside the lock, which every join and release takes; a file of the same name
// is not claimed until it is done.
void deleteDroppedFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        {
            std::lock_guard lock(cacheMutex);
            if (joinedFileCache().knows(path))
                continue;
            pendingDeletions().insert(path);
        }
        ::unlink(QFile::encodeName(path).constData());
        {
            std::lock_guard lock(cacheMutex);
            pendingDeletions().remove(path);
        }
        deletionDone.notify_all();
    }
}

// Under cacheMutex: returns once no deletion of the path is under way.
void waitForDeletion(std::unique_lock<std::mutex>& lock, const QString& path)
{
    deletionDone.wait(lock, [&path] { return !pendingDeletions().contains(path); });
}

// Held in the same step as it is marked used, so no other thread's pruning comes between.
void noteUsed(const QString& path, qint64 size, RealVoiceHold hold)
{
    const QFileInfo info(path);
    std::lock_guard lock(cacheMutex);
    joinedFileCache().useFolder(info.path());
    joinedFileCache().touch(info.fileName(), size);
    if (hold == RealVoiceHold::Held)
        joinedFileCache().hold(path);
}

} // namespace

void releaseRealVoiceFile(const QString& path)
{
    std::lock_guard lock(cacheMutex);
    joinedFileCache().release(path);
}

QList<QByteArray> realVoiceSnippetFrames(const QStringList& names)
{
    QList<QByteArray> parts;
    parts.reserve(names.size());
    for (const QString& name : names) {
        parts.append(snippetFrames(name));
        if (parts.last().isEmpty())
            return {};
    }
    return parts;
}

QString composeRealVoiceAudio(const QStringList& names, const RealVoiceCacheLimits& limits)
{
    const QList<QByteArray> parts = realVoiceSnippetFrames(names);
    if (parts.isEmpty())
        return {};
    return joinRealVoiceAudio(names, parts, limits, RealVoiceHold::None);
}

QString joinRealVoiceAudio(
    const QStringList& names, const QList<QByteArray>& parts, const RealVoiceCacheLimits& limits, RealVoiceHold hold)
{
    const QString root = cacheRoot();
    const QString key = joinedIndexKey(root, names);
    JoinedFile known;
    {
        std::unique_lock lock(cacheMutex);
        known = joinedIndex().value(key);
        if (!known.path.isEmpty())
            waitForDeletion(lock, known.path);
    }
    if (!known.path.isEmpty()) {
        const QFileInfo existing(known.path);
        if (existing.isFile() && existing.size() == known.size) {
            markUsed(known.path);
            noteUsed(known.path, known.size, hold);
            return known.path;
        }
    }

    qsizetype size = 0;
    for (const QByteArray& part : parts)
        size += part.size();
    if (size == 0)
        return {};
    // The parts are hashed and written one after the other: the joined file never exists in memory.

    if (root.isEmpty()) {
        qCWarning(lcSpeech) << "Real voice cache path unavailable";
        return {};
    }
    const QString folder = root + QStringLiteral("/sound/combined");
    if (!makeJoinedFolder(root, false)) {
        qCWarning(lcSpeech).noquote() << "Real voice cache directory unavailable:" << root;
        return {};
    }
    Sha256Stream hash;
    digestBeginnings().hash(names, parts, hash);
    const QString name = QString::fromLatin1(hash.result().toHex()) + kMp3;
    const QString path = folder + QLatin1Char('/') + name;
    const auto remember = [&] {
        std::lock_guard lock(cacheMutex);
        // Bounded like the folder it describes.
        if (joinedIndex().size() >= 2 * qMax(1, limits.maxFiles))
            joinedIndex().clear();
        joinedIndex().insert(key, { path, size });
    };
    // The folder was listed once, and this process knows every file it wrote since: a file
    // it does not know is written without asking the disk first. Known from here on, the
    // file is safe from a deletion another thread has yet to start; one under way is waited for.
    bool listed = false;
    {
        std::unique_lock lock(cacheMutex);
        waitForDeletion(lock, path);
        joinedFileCache().useFolder(folder);
        listed = joinedFileCache().hasFile(name, size);
        if (!listed)
            joinedFileCache().touch(name, size);
    }
    if (listed) {
        const QFileInfo existing(path);
        if (existing.isFile() && existing.size() == size) {
            markUsed(path);
            remember();
            noteUsed(path, size, hold);
            return path;
        }
    }

    const auto forget = [&] {
        std::lock_guard lock(cacheMutex);
        joinedFileCache().forget(name);
    };
    NewFile written = writeNewFile(path, parts, size);
    // The folder may have been cleared away since it was made.
    if (written == NewFile::NotOpened && makeJoinedFolder(root, true))
        written = writeNewFile(path, parts, size);
    if (written == NewFile::NotOpened) {
        qCWarning(lcSpeech).noquote() << "Real voice combined file cannot be written:" << path;
        forget();
        return {};
    }
    if (written == NewFile::Incomplete) {
        qCWarning(lcSpeech).noquote() << "Real voice combined file write incomplete:" << path;
        forget();
        return {};
    }
    remember();

    QStringList dropped;
    qsizetype files = 0;
    qint64 bytes = 0;
    {
        std::lock_guard lock(cacheMutex);
        JoinedFileCache& cache = joinedFileCache();
        cache.useFolder(folder);
        cache.touch(name, size);
        if (hold == RealVoiceHold::Held)
            cache.hold(path);
        dropped = cache.prune(limits, name);
        files = cache.fileCount();
        bytes = cache.bytes();
    }
    if (dropped.isEmpty())
        return path;
    qCInfo(lcSpeech).noquote() << "Real voice cache pruned: removed=" + QString::number(dropped.size())
                               << "files=" + QString::number(files) << "bytes=" + QString::number(bytes);
    deleteDroppedFiles(dropped);
    return path;
}
