// The seeded run of one fuzz harness, for CTest: every file of the seed folders given on the
// command line as the fuzzer would read it, then a few thousand inputs generated from the
// harness's vocabulary. It prints its seed; CASHIER_FUZZ_SEED replays a run and CASHIER_FUZZ_COUNT
// lengthens it. A broken promise prints the seed, the input's index and its start, and fails.
#include "FuzzHarness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

int replayFiles(const QStringList& paths, QString& problem)
{
    int replayed = 0;
    for (const QString& path : paths) {
        QStringList files;
        if (QFileInfo(path).isDir()) {
            for (const QString& name : QDir(path).entryList(QDir::Files, QDir::Name))
                files.append(QDir(path).filePath(name));
        } else {
            files.append(path);
        }
        for (const QString& file : files) {
            QFile input(file);
            if (!input.open(QIODevice::ReadOnly)) {
                problem = QStringLiteral("cannot read %1").arg(file);
                return replayed;
            }
            const QByteArray bytes = input.readAll();
            ++replayed;
            for (const QString& text : { QString::fromUtf8(bytes),
                     QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2) }) {
                problem = fuzzCheck(text);
                if (!problem.isEmpty()) {
                    problem = QStringLiteral("%1: %2").arg(file, problem);
                    return replayed;
                }
            }
        }
    }
    return replayed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QString problem;
    const int replayed = replayFiles(app.arguments().mid(1), problem);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s: broken promise in a seed file: %s\n", qPrintable(name), qPrintable(problem));
        return 1;
    }
    const int inputs = FuzzInputs::count(1500);
    std::printf("%s: fuzz seed=0x%llx, %d seed files, %d generated inputs per kind\n", qPrintable(name),
        static_cast<unsigned long long>(FuzzInputs::seed()), replayed, inputs);
    for (int kind = 0; kind < 3; ++kind) {
        problem = FuzzInputs::firstProblem(kind, fuzzVocabulary(), fuzzCheck);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s: broken promise: %s\n", qPrintable(name), qPrintable(problem));
            return 1;
        }
    }
    std::printf("%s: every promise held\n", qPrintable(name));
    return 0;
}
