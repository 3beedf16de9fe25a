#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <random>

// Seeded inputs for the fuzz tests of the readers of outside text: random code units, mutations of
// sample inputs, and generated JSON with the readers' own keys. Input i of a run depends only on the
// seed and i, so a failing input can be rebuilt from the two numbers the test prints.
namespace FuzzInputs {

// CASHIER_FUZZ_SEED replays a run (decimal or 0x hex); otherwise a fixed seed.
inline quint64 seed()
{
    bool ok = false;
    const quint64 fromEnvironment = qEnvironmentVariable("CASHIER_FUZZ_SEED").toULongLong(&ok, 0);
    return ok ? fromEnvironment : Q_UINT64_C(0x5eed0c0ffee2026);
}

// CASHIER_FUZZ_COUNT asks for a longer (or shorter) run than the usual count.
inline int count(int usual)
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("CASHIER_FUZZ_COUNT", &ok);
    return ok && fromEnvironment > 0 ? fromEnvironment : usual;
}

// A failing input (its start) in a form that can be pasted back into a table row.
inline QByteArray shown(const QString& text)
{
    QByteArray escaped;
    for (const QChar c : text.left(600)) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'\\')
            escaped += char(c.unicode());
        else
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
    }
    return escaped;
}

// What an input is built from: whole sample inputs, words spliced into them and JSON keys.
struct Vocabulary {
    QStringList samples;
    QStringList words;
    QStringList keys;
};

class Generator {
public:
    Generator(quint64 seed, int index, const Vocabulary& vocabulary)
        : m_engine(seed ^ (Q_UINT64_C(0x9e3779b97f4a7c15) * quint64(index + 1)))
        , m_vocabulary(vocabulary)
    {
    }

    // Any UTF-16 code units: controls, lone surrogates, CJK, line breaks, directive prefixes.
    QString randomText()
    {
        static const char16_t units[] = { u'\0', u'\n', u'\r', u'\t', u' ', u'_', u'{', u'}', u'[', u']', u'"', u':',
            u',', u'\\', u'-', u'+', u'.', u'e', u'0', u'1', u'9', u'a', u'\x7f', u'\xa0', u'\x3000', u'\x5c0f',
            u'\xd800', u'\xdc00', u'\xfeff', u'\xffff' };
        QString text;
        const int length = int(below(6) == 0 ? below(4000) : below(80));
        for (int i = 0; i < length; ++i)
            text.append(below(3) == 0 ? QChar(char16_t(below(0x10000))) : QChar(units[below(std::size(units))]));
        return text;
    }

    // A sample with a few edits: words inserted or swapped in, code units flipped, ranges cut or doubled.
    QString mutated()
    {
        QString text = pick(m_vocabulary.samples);
        const int edits = 1 + int(below(8));
        for (int i = 0; i < edits; ++i) {
            const qsizetype at = text.isEmpty() ? 0 : qsizetype(below(quint64(text.size()) + 1));
            const qsizetype span = qsizetype(below(12));
            switch (below(7)) {
            case 0:
                text.insert(at, pick(m_vocabulary.words));
                break;
            case 1:
                text.replace(at, span, pick(m_vocabulary.words));
                break;
            case 2:
                if (at < text.size())
                    text[at] = QChar(char16_t(text.at(at).unicode() ^ (1u << below(16))));
                break;
            case 3:
                text.remove(at, span);
                break;
            case 4:
                text.insert(at, text.mid(at, span * 8));
                break;
            case 5:
                text.insert(at, pick(m_vocabulary.samples));
                break;
            default:
                text.truncate(at);
                break;
            }
        }
        return text;
    }

    // A JSON text with the vocabulary's keys and edge values, sometimes nested deeper than any reader
    // goes, sometimes cut short so that it no longer parses.
    QString json()
    {
        QString text;
        appendValue(text, 0, below(5) == 0 ? 64 : 6);
        if (below(8) == 0)
            text.truncate(qsizetype(below(quint64(text.size()) + 1)));
        return text;
    }

    // One of the three kinds above.
    QString any()
    {
        switch (below(3)) {
        case 0:
            return randomText();
        case 1:
            return mutated();
        default:
            return json();
        }
    }

    quint64 below(quint64 bound) { return bound == 0 ? 0 : m_engine() % bound; }

private:
    QString pick(const QStringList& list)
    {
        return list.isEmpty() ? QString() : list.at(qsizetype(below(list.size())));
    }

    void appendValue(QString& text, int depth, int maxDepth)
    {
        if (depth >= maxDepth) {
            appendScalar(text);
            return;
        }
        switch (below(depth == 0 ? 2 : 6)) {
        case 0:
        case 2: {
            text.append(u'{');
            const int members = int(below(depth == 0 ? 10 : 5));
            for (int i = 0; i < members; ++i) {
                if (i > 0)
                    text.append(u',');
                text.append(quoted(below(10) == 0 ? pick(m_vocabulary.words) : pick(m_vocabulary.keys)));
                text.append(u':');
                appendValue(text, depth + 1, maxDepth);
            }
            text.append(u'}');
            break;
        }
        case 1: {
            text.append(u'[');
            const int items = int(below(4));
            for (int i = 0; i < items; ++i) {
                if (i > 0)
                    text.append(u',');
                appendValue(text, depth + 1, maxDepth);
            }
            text.append(u']');
            break;
        }
        default:
            appendScalar(text);
            break;
        }
    }

    void appendScalar(QString& text)
    {
        static const char* const numbers[] = { "0", "-0", "1", "-1", "2", "0.5", "1.005", "2.675", "-0.005", "1e308",
            "1e309", "-1e309", "4.9e-324", "1e-7", "9007199254740993", "9223372036854775807", "9223372036854775808",
            "-9223372036854775809", "18446744073709551616", "2147483647.995", "-2147483648.5",
            "123456789012345678901234567890", "0.0000000000000000000000000000005" };
        switch (below(5)) {
        case 0:
            text.append(QLatin1String(numbers[below(std::size(numbers))]));
            break;
        case 1:
            text.append(QLatin1String(below(3) == 0 ? "null" : below(2) ? "true" : "false"));
            break;
        default:
            text.append(quoted(pick(m_vocabulary.words)));
            break;
        }
    }

    // Backslashes stay as they are, so words can carry JSON escapes such as a lone surrogate.
    static QString quoted(const QString& word)
    {
        QString text = word;
        text.replace(u'"', QLatin1String("\\\""));
        text.replace(u'\n', QLatin1String("\\n")).replace(u'\r', QLatin1String("\\r"));
        return u'"' + text + u'"';
    }

    std::mt19937_64 m_engine;
    const Vocabulary& m_vocabulary;
};

// Runs the run's inputs of one kind (0 random code units, 1 mutated samples, 2 generated JSON)
// through a reader that answers the first promise an input broke, or nothing. The answer names
// the seed and index that rebuild the input, and shows its start.
template <typename Read> QString firstProblem(int kind, const Vocabulary& vocabulary, Read read)
{
    const quint64 runSeed = seed();
    const int inputs = count(1500);
    for (int i = 0; i < inputs; ++i) {
        const int index = kind * 10'000'000 + i;
        Generator generator(runSeed, index, vocabulary);
        const QString text = kind == 0 ? generator.randomText() : kind == 1 ? generator.mutated() : generator.json();
        const QString problem = read(text);
        if (!problem.isEmpty())
            return QStringLiteral("seed=0x%1 index=%2: %3\ninput: %4")
                .arg(runSeed, 0, 16)
                .arg(index)
                .arg(problem, QString::fromLatin1(shown(text)));
    }
    return {};
}

} // namespace FuzzInputs
