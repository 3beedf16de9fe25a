/*
 * Drives SherpaRuntime end to end, mostly against a fake sherpa-onnx library whose behaviour is
 * steered by environment variables and which leaves the configuration it was handed as JSON in a
 * trace folder. A typical test builds a SherpaTestRoot, gives the runtime a configuration naming
 * that root's files, loads the library, creates an engine and then compares the trace, the
 * returned text or the error text. Those steps depend on each other: the environment is set before
 * the library is used, and the configuration and the loaded library must be in place before an
 * engine is created. The trace folder and the process environment are the state that tests share,
 * so both are reset before each run.
 */
#include "RealSherpaLibrary.h"
#include "SherpaTestRoot.h"
#include "voiceworker/SherpaOnnxFileNames.h"
#include "voiceworker/SherpaRuntime.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

// Compared whole with the runtime's message, so any change of wording there must be repeated here.
const QString missingSymbols = QStringLiteral("sherpa-onnx运行库缺少必要C API符号");

// Reads one trace that the fake library wrote while an engine was being created.
QJsonObject readTrace(const QString& dir, const QString& name)
{
    QFile file(QDir(dir).filePath(name));
    // A missing or unparsable trace becomes an empty object. traceDifferences then reports each
    // expected field as not traced, so the absence of a trace cannot pass for a match.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Builds a signal that flips sign on each sample, so its peak and its RMS both equal the level and
// it is clearly on one side of a loudness threshold.
std::vector<float> tone(int ms, int rate, float level)
{
    // Multiplies before dividing, so rates that are not whole thousands keep their precision: 30
    // ms at 48000 gives 30 * 48000 / 1000 = 1440 samples.
    std::vector<float> samples(size_t(ms) * rate / 1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i % 2 == 0) ? level : -level;
    return samples;
}

// Every leaf of a traced configuration as "a.b.c" -> value.
void flatten(const QJsonObject& object, const QString& prefix, QMap<QString, QJsonValue>& out)
{
    // Recursion carries the path down: sample_rate inside feat_config ends up as
    // "feat_config.sample_rate". An array would be stored whole as one leaf, and an empty object
    // adds nothing.
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The top level has no prefix, so its keys stay bare, as in "max_active_paths", without a
        // leading dot.
        const QString path = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
        if (it.value().isObject())
            flatten(it.value().toObject(), path, out);
        else
            out.insert(path, it.value());
    }
}

// The fields named carry exactly their values; every other field is zero (null
// for a text). Gives the differences, empty when there are none.
QStringList traceDifferences(const QJsonObject& trace, const QMap<QString, QJsonValue>& expected)
{
    // Two passes are needed: the first finds expected fields that the trace lacks, the second
    // judges each field the trace does have.
    QMap<QString, QJsonValue> fields;
    flatten(trace, QString(), fields);
    QStringList differences;
    // Without this pass a misspelt path in a test's expectations would go unnoticed, since the
    // second pass walks traced fields only.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (!fields.contains(it.key()))
            differences.append(it.key() + QStringLiteral(" not traced"));
    }
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        // Undefined marks a field the test did not name, which keeps it apart from one expected to
        // be null.
        const QJsonValue want = expected.value(it.key(), QJsonValue(QJsonValue::Undefined));
        if (want.isUndefined()) {
            // For unnamed fields only null and the number 0 pass. An empty string or false is
            // reported, so a text the runtime should leave unset must reach the library as a null
            // pointer.
            if (!it.value().isNull() && !(it.value().isDouble() && it.value().toDouble() == 0.0))
                differences.append(it.key() + QStringLiteral(" should be zero"));
        } else if (it.value() != want) {
            differences.append(it.key() + QStringLiteral(" differs"));
        }
    }
    return differences;
}

// A configuration naming the root's model files.
SherpaOnnxConfig configFor(const SherpaTestRoot& root)
{
    // Starts from the defaults, so a test overrides only what it is about. The recognizer's
    // encoder, decoder and joiner are not set here; the test that needs them adds them.
    SherpaOnnxConfig config = defaultSherpaConfig();
    config.rootDir = root.path();
    config.library = root.libraryPath();
    config.kws.encoder = root.filePath(QStringLiteral("kws/encoder.onnx"));
    config.kws.decoder = root.filePath(QStringLiteral("kws/decoder.onnx"));
    config.kws.joiner = root.filePath(QStringLiteral("kws/joiner.onnx"));
    config.kws.tokens = root.filePath(QStringLiteral("kws/tokens.txt"));
    config.kws.keywordsFile = root.filePath(QStringLiteral("kws/keywords.txt"));
    config.asr.model = root.filePath(QStringLiteral("asr/model.int8.onnx"));
    config.asr.tokens = root.filePath(QStringLiteral("asr/tokens.txt"));
    return config;
}

} // namespace

// Each test makes its own SherpaRuntime and root, so no loaded library object or engine is handed
// from one test to the next through this class.
class tst_SherpaRuntime : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so rows are as
    // isolated from each other as tests are.
    void init()
    {
        QVERIFY(m_trace.isValid());
        qputenv("FAKE_SHERPA_TRACE_DIR", QFile::encodeName(m_trace.path()));
        // Environment variables outlive the test that set them. A new FAKE_SHERPA_ switch must be
        // added to this list, or its value leaks into later rows.
        for (const char* name :
            { "FAKE_SHERPA_NULL", "FAKE_SHERPA_KEYWORD", "FAKE_SHERPA_KEYWORD_AFTER_MS", "FAKE_SHERPA_ASR_TEXT" })
            qunsetenv(name);
        // Old traces go too; otherwise a test whose engine never reached the library could read
        // the JSON of an earlier one and pass.
        QFile::remove(QDir(m_trace.path()).filePath(QStringLiteral("kws.json")));
        QFile::remove(QDir(m_trace.path()).filePath(QStringLiteral("asr.json")));
    }

    // No ONNX Runtime beside the fake library: both dependencies are skipped.
    void loadsLibraryAndVersion_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("version");
        // The library paths are macros that expand to string literals, as QStringLiteral requires.
        QTest::newRow("complete") << QStringLiteral(FAKE_SHERPA_LIBRARY) << true << QString()
                                  << QStringLiteral("0.0.0-fake");
        // The version symbol is optional: loading still succeeds without an error, and the version
        // text is simply empty.
        QTest::newRow("without version") << QStringLiteral(FAKE_SHERPA_LIBRARY_NO_VERSION) << true << QString()
                                         << QString();
        // The offline result symbol is required, so its absence fails the load as a whole instead
        // of surfacing later during recognition.
        QTest::newRow("without offline result")
            << QStringLiteral(FAKE_SHERPA_LIBRARY_NO_OFFLINE_RESULT) << false << missingSymbols << QString();
    }
    void loadsLibraryAndVersion()
    {
        QFETCH(QString, library);
        QFETCH(bool, loads);
        QFETCH(QString, error);
        QFETCH(QString, version);
        SherpaTestRoot root(library);
        QVERIFY(root.isValid());
        SherpaRuntime runtime;
        QString failure;
        QCOMPARE(runtime.loadSherpaLibrary(root.libraryPath(), &failure), loads);
        // On success the string must still be empty, which also checks that a good load writes no
        // message.
        QCOMPARE(failure, error);
        if (loads)
            QCOMPARE(runtime.versionText(), version);
    }

    // A library another user could replace is never loaded, nor is an unloadable one.
    void refusesLibraries_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QByteArray>("bytes"); // empty: keep the copied library
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("namesPath");
        // Paths are relative to the root. The dependencies sit in the same bin folder as the C API
        // library, which is where the runtime looks for them.
        const QString library = QStringLiteral("bin/") + SherpaOnnxFileNames::cApiLibrary;
        const QString onnx = QStringLiteral("bin/") + SherpaOnnxFileNames::onnxRuntimeLibrary;
        const QString providers = QStringLiteral("bin/") + SherpaOnnxFileNames::providersSharedLibrary;
        const QString runtimeText = QStringLiteral("无法加载sherpa-onnx运行库：");
        const QString dependencyText = QStringLiteral("无法加载sherpa-onnx依赖库：");
        // Only the mode changes here, so the library itself stays loadable and the refusal can
        // come only from the group write bit, 020 in 0775.
        QTest::newRow("group-writable C API library") << library << QByteArray() << 0775 << runtimeText << true;
        QTest::newRow("world-writable ONNX Runtime")
            << onnx << QByteArray("not a library") << 0666 << dependencyText << true;
        // Mode 0644 gives no write access to group or others, so this file is refused for its
        // content. The dependency prefix shows that the runtime tells this apart from a failure of
        // the C API library.
        QTest::newRow("garbage ONNX Runtime") << onnx << QByteArray("not a library") << 0644 << dependencyText << true;
        QTest::newRow("garbage providers library")
            << providers << QByteArray("not a library") << 0644 << dependencyText << true;
        QTest::newRow("garbage C API library") << library << QByteArray("not a library") << 0755 << runtimeText << true;
    }
    void refusesLibraries()
    {
        QFETCH(QString, relative);
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        QFETCH(QString, prefix);
        QFETCH(bool, namesPath);
        SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY));
        QVERIFY(root.isValid());
        // Empty bytes are the marker for changing the mode alone; any other content replaces the
        // file and sets the mode with it.
        if (bytes.isEmpty())
            QVERIFY(root.setMode(relative, mode));
        else
            QVERIFY(root.writeFile(relative, bytes, mode));
        SherpaRuntime runtime;
        QString failure;
        QVERIFY(!runtime.loadSherpaLibrary(root.libraryPath(), &failure));
        // Only the start is compared, because the rest of the message carries details that differ
        // by cause.
        QVERIFY2(failure.startsWith(prefix), qPrintable(failure));
        // The message must name the file at fault, so a broken dependency is not blamed on the
        // library that was asked for. The bare file name is enough.
        if (namesPath)
            QVERIFY2(failure.contains(QFileInfo(root.filePath(relative)).fileName()), qPrintable(failure));
    }

    void missingLibraryIsRuntimeError()
    {
        // The folder is empty, so the path handed over names a file that does not exist. That
        // gives the same prefix as a library that cannot be loaded.
        QTemporaryDir dir;
        SherpaRuntime runtime;
        QString failure;
        QVERIFY(!runtime.loadSherpaLibrary(dir.filePath(SherpaOnnxFileNames::cApiLibrary), &failure));
        QVERIFY2(failure.startsWith(QStringLiteral("无法加载sherpa-onnx运行库：")), qPrintable(failure));
    }

    void keywordSpotterConfiguration_data()
    {
        QTest::addColumn<QString>("modelingUnit");
        QTest::addColumn<QString>("bpeVocab");
        // With both settings empty the expectations leave them out, so traceDifferences insists
        // that they arrive as null.
        QTest::newRow("plain") << QString() << QString();
        QTest::newRow("bpe") << QStringLiteral("cjkchar+bpe") << QStringLiteral("kws/bpe.vocab");
    }
    void keywordSpotterConfiguration()
    {
        QFETCH(QString, modelingUnit);
        QFETCH(QString, bpeVocab);
        SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY));
        QVERIFY(root.isValid());
        SherpaOnnxConfig config = configFor(root);
        // The three counts, 3 threads, 7 paths and 2 blanks, all differ, so values landing in each
        // other's fields would show up.
        config.numThreads = 3;
        config.provider = QStringLiteral("cuda");
        config.kws.modelingUnit = modelingUnit;
        config.kws.bpeVocab = bpeVocab; // relative: taken against the current folder
        config.kws.maxActivePaths = 7;
        config.kws.numTrailingBlanks = 2;
        // 1.5 and 0.25 are exact in binary, so they survive widening from float to double and
        // compare equal below. A value such as 0.1f would become 0.10000000149 and differ from
        // 0.1.
        config.kws.score = 1.5f;
        config.kws.threshold = 0.25f;
        SherpaRuntime runtime;
        runtime.setConfig(config);
        QString error;
        QVERIFY(runtime.loadSherpaLibrary(root.libraryPath(), &error));
        QVERIFY2(runtime.createKeywordSpotter(&error), qPrintable(error));
        QVERIFY(runtime.hasKeywordSpotter());

        // This is the complete list of non-zero fields. A field newly filled by the runtime must
        // be added here or the test reports that it should be zero.
        QMap<QString, QJsonValue> expected {
            { "feat_config.sample_rate", 16000 },
            { "feat_config.feature_dim", 80 },
            { "model_config.transducer.encoder", config.kws.encoder },
            { "model_config.transducer.decoder", config.kws.decoder },
            { "model_config.transducer.joiner", config.kws.joiner },
            { "model_config.tokens", config.kws.tokens },
            { "model_config.num_threads", 3 },
            { "model_config.provider", QStringLiteral("cuda") },
            { "max_active_paths", 7 },
            { "num_trailing_blanks", 2 },
            { "keywords_score", 1.5 },
            { "keywords_threshold", 0.25 },
            { "keywords_file", config.kws.keywordsFile },
        };
        // Only when set; a relative vocabulary is taken against the current folder.
        if (!modelingUnit.isEmpty())
            expected.insert(QStringLiteral("model_config.modeling_unit"), modelingUnit);
        // Run from /work, "kws/bpe.vocab" is expected as "/work/kws/bpe.vocab"; it is not resolved
        // against the configured root.
        if (!bpeVocab.isEmpty())
            expected.insert(QStringLiteral("model_config.bpe_vocab"), QDir::current().absoluteFilePath(bpeVocab));
        const QStringList differences
            = traceDifferences(readTrace(m_trace.path(), QStringLiteral("kws.json")), expected);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QStringLiteral(", "))));
    }

    void recognizerConfiguration_data()
    {
        // The type is what the configuration says; the kind is the model block the runtime is
        // expected to fill for it.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("kind");
        QTest::newRow("transducer") << QStringLiteral("transducer") << QStringLiteral("transducer");
        // Letter case and surrounding blanks in the type must not matter.
        QTest::newRow("Transducer with blank") << QStringLiteral("Transducer ") << QStringLiteral("transducer");
        QTest::newRow("paraformer") << QStringLiteral("paraformer") << QStringLiteral("paraformer");
        QTest::newRow("sensevoice") << QStringLiteral("sensevoice") << QStringLiteral("sensevoice");
        // An empty or unrecognised type falls back to sensevoice rather than failing.
        QTest::newRow("empty") << QString() << QStringLiteral("sensevoice");
        QTest::newRow("unknown") << QStringLiteral("whisper") << QStringLiteral("sensevoice");
    }
    void recognizerConfiguration()
    {
        QFETCH(QString, type);
        QFETCH(QString, kind);
        SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY));
        QVERIFY(root.isValid());
        SherpaOnnxConfig config = configFor(root);
        config.asr.type = type;
        // Files for all three kinds are set in each row. Filling a block other than the chosen one
        // would therefore leave a non-zero path that traceDifferences reports.
        config.asr.encoder = root.filePath(QStringLiteral("asr/encoder.onnx"));
        config.asr.decoder = root.filePath(QStringLiteral("asr/decoder.onnx"));
        config.asr.joiner = root.filePath(QStringLiteral("asr/joiner.onnx"));
        config.asr.modelType = QStringLiteral("zipformer2");
        config.asr.language = QStringLiteral("yue");
        config.asr.useItn = false;
        config.numThreads = 2;
        SherpaRuntime runtime;
        runtime.setConfig(config);
        QString error;
        QVERIFY(runtime.loadSherpaLibrary(root.libraryPath(), &error));
        QVERIFY2(runtime.createOfflineRecognizer(&error), qPrintable(error));

        QMap<QString, QJsonValue> expected {
            { "feat_config.sample_rate", 16000 },
            { "feat_config.feature_dim", 80 },
            { "decoding_method", QStringLiteral("greedy_search") },
            { "model_config.tokens", config.asr.tokens },
            { "model_config.num_threads", 2 },
            { "model_config.provider", QStringLiteral("cpu") },
            { "model_config.model_type", QStringLiteral("zipformer2") },
        };
        // Only the chosen kind adds its fields; the blocks of the other two stay unnamed and so
        // must be zero.
        if (kind == QLatin1String("transducer")) {
            expected.insert(QStringLiteral("model_config.transducer.encoder"), config.asr.encoder);
            expected.insert(QStringLiteral("model_config.transducer.decoder"), config.asr.decoder);
            expected.insert(QStringLiteral("model_config.transducer.joiner"), config.asr.joiner);
        } else if (kind == QLatin1String("paraformer")) {
            expected.insert(QStringLiteral("model_config.paraformer.model"), config.asr.model);
        } else {
            expected.insert(QStringLiteral("model_config.sense_voice.model"), config.asr.model);
            expected.insert(QStringLiteral("model_config.sense_voice.language"), QStringLiteral("yue"));
            // Naming a zero is stricter than leaving it out: the field then has to be present in
            // the trace.
            expected.insert(QStringLiteral("model_config.sense_voice.use_itn"), 0);
        }
        const QStringList differences
            = traceDifferences(readTrace(m_trace.path(), QStringLiteral("asr.json")), expected);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QStringLiteral(", "))));
    }

    void useItnAndModelingUnitWhenSet()
    {
        SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY));
        QVERIFY(root.isValid());
        SherpaOnnxConfig config = configFor(root);
        // Complements recognizerConfiguration, which leaves these two unset and turns useItn off;
        // here useItn keeps its default, expected to arrive as 1.
        config.asr.modelingUnit = QStringLiteral("bpe");
        config.asr.bpeVocab = root.filePath(QStringLiteral("asr/bpe.vocab"));
        SherpaRuntime runtime;
        runtime.setConfig(config);
        QString error;
        QVERIFY(runtime.loadSherpaLibrary(root.libraryPath(), &error));
        QVERIFY(runtime.createOfflineRecognizer(&error));
        const QJsonObject m = readTrace(m_trace.path(), QStringLiteral("asr.json")).value("model_config").toObject();
        QCOMPARE(m.value("modeling_unit").toString(), QStringLiteral("bpe"));
        QCOMPARE(m.value("bpe_vocab").toString(), config.asr.bpeVocab);
        // A missing key would give Undefined, for which isNull() is false, so this proves that the
        // field was traced and left unset.
        QVERIFY(m.value("model_type").isNull());
        QCOMPARE(m.value("sense_voice").toObject().value("use_itn").toInt(), 1);
    }

    void creatorsReturningNothing_data()
    {
        QTest::addColumn<QByteArray>("nulls");
        QTest::addColumn<bool>("spotter");
        QTest::addColumn<QString>("error");
        QTest::newRow("spotter") << QByteArray("spotter") << true << QStringLiteral("KWS唤醒模型初始化失败");
        // The spotter itself is created here, but createKeywordSpotter also opens its stream and
        // has to fail, with a message of its own, when that step returns nothing.
        QTest::newRow("keyword stream") << QByteArray("keywordStream") << true << QStringLiteral("KWS唤醒流创建失败");
        QTest::newRow("recognizer") << QByteArray("recognizer") << false << QStringLiteral("ASR短句识别模型初始化失败");
    }
    void creatorsReturningNothing()
    {
        QFETCH(QByteArray, nulls);
        QFETCH(bool, spotter);
        QFETCH(QString, error);
        // Names the creator in the fake library that is to return null.
        qputenv("FAKE_SHERPA_NULL", nulls);
        SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY));
        QVERIFY(root.isValid());
        SherpaRuntime runtime;
        runtime.setConfig(configFor(root));
        QString failure;
        QVERIFY(runtime.loadSherpaLibrary(root.libraryPath(), &failure));
        QVERIFY(!(spotter ? runtime.createKeywordSpotter(&failure) : runtime.createOfflineRecognizer(&failure)));
        QCOMPARE(failure, error);
    }

    void spotsKeywordAfterLoudAudio()
    {
        // The blanks around the keyword are deliberate: the runtime must trim them before
        // returning it.
        qputenv("FAKE_SHERPA_KEYWORD", " 你好小铃 ");
        qputenv("FAKE_SHERPA_KEYWORD_AFTER_MS", "300");
        SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY));
        QVERIFY(root.isValid());
        SherpaRuntime runtime;
        runtime.setConfig(configFor(root));
        QString error;
        QVERIFY(runtime.loadSherpaLibrary(root.libraryPath(), &error));
        QVERIFY(runtime.createKeywordSpotter(&error));

        const std::vector<float> quiet = tone(30, 48000, 0.001f);
        const std::vector<float> loud = tone(30, 48000, 0.5f);
        // Quiet audio gives no keyword and must not count towards the 300 ms either, or the chunk
        // count below would come out lower.
        QCOMPARE(runtime.spotKeyword(quiet.data(), int(quiet.size()), 48000), QString());
        QString keyword;
        int chunks = 0;
        // The limit of 20 ends the loop if the keyword never comes; the comparison after it then
        // fails instead of the test hanging.
        while (keyword.isEmpty() && chunks < 20) {
            keyword = runtime.spotKeyword(loud.data(), int(loud.size()), 48000);
            ++chunks;
        }
        QCOMPARE(keyword, QStringLiteral("你好小铃"));
        // Ten chunks of 1440 samples are 14400 samples, or 300 ms at 48000. Were the rate passed
        // on as 16000, each chunk would count as 90 ms and the fourth would already reach the
        // limit.
        QCOMPARE(chunks, 10); // 300 ms of 30 ms chunks at the capture rate
        // The stream was reset: the loud time counts afresh.
        QCOMPARE(runtime.spotKeyword(loud.data(), int(loud.size()), 48000), QString());
    }

    void recognizesCommand_data()
    {
        QTest::addColumn<QByteArray>("asrText");
        QTest::addColumn<QByteArray>("nulls");
        QTest::addColumn<int>("samples");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("text trimmed") << QByteArray(" 收款十二元 ") << QByteArray() << 16000
                                      << QStringLiteral("收款十二元") << QString();
        // Text of blanks only trims to nothing and is not an error: the caller gets an empty text
        // with an empty message.
        QTest::newRow("blank text") << QByteArray("   ") << QByteArray() << 16000 << QString() << QString();
        // The fake has a text ready, so an empty result shows that empty input yields nothing,
        // again without an error.
        QTest::newRow("no samples") << QByteArray("收款") << QByteArray() << 0 << QString() << QString();
        // Here the empty text does come with a message, which is how a caller tells a failure from
        // silence.
        QTest::newRow("no stream") << QByteArray("收款") << QByteArray("offlineStream") << 16000 << QString()
                                   << QStringLiteral("ASR识别流创建失败");
    }
    void recognizesCommand()
    {
        QFETCH(QByteArray, asrText);
        QFETCH(QByteArray, nulls);
        QFETCH(int, samples);
        QFETCH(QString, text);
        QFETCH(QString, error);
        qputenv("FAKE_SHERPA_ASR_TEXT", asrText);
        qputenv("FAKE_SHERPA_NULL", nulls);
        SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY));
        QVERIFY(root.isValid());
        SherpaRuntime runtime;
        runtime.setConfig(configFor(root));
        QString failure;
        QVERIFY(runtime.loadSherpaLibrary(root.libraryPath(), &failure));
        QVERIFY(runtime.createOfflineRecognizer(&failure));
        // 16000 samples at 16000 Hz are one second of audio. The count is cast so that the vector
        // is built as that many copies of 0.1.
        QCOMPARE(runtime.recognizeOffline(std::vector<float>(size_t(samples), 0.1f), 16000, &failure), text);
        QCOMPARE(failure, error);
    }

    void recognitionWithoutRecognizer()
    {
        // Nothing is configured or loaded, so both calls have to cope without an engine.
        // Recognition explains itself through the message; spotKeyword takes no error argument and
        // just returns an empty text, even for a null buffer of length 0.
        SherpaRuntime runtime;
        QString failure;
        QCOMPARE(runtime.recognizeOffline(std::vector<float>(10, 0.1f), 16000, &failure), QString());
        QCOMPARE(failure, QStringLiteral("ASR识别器未初始化"));
        QCOMPARE(runtime.spotKeyword(nullptr, 0, 16000), QString());
    }

    // The shipped release: it loads with its ONNX Runtime, reports its version,
    // and an empty model file gives the step's error instead of ending the process.
    void realLibraryWithEmptyModels()
    {
        REQUIRE_REAL_SHERPA_LIBRARY();
        // The second argument places ONNX Runtime in the root as well, since the real library
        // depends on it.
        SherpaTestRoot root(
            realSherpaFile(SherpaOnnxFileNames::cApiLibrary), realSherpaFile(SherpaOnnxFileNames::onnxRuntimeLibrary));
        QVERIFY(root.isValid());
        SherpaRuntime runtime;
        runtime.setConfig(configFor(root));
        QString error;
        QVERIFY2(runtime.loadSherpaLibrary(root.libraryPath(), &error), qPrintable(error));
        // Tied to the release in use: this text has to change together with the library.
        QCOMPARE(runtime.versionText(), QStringLiteral("1.13.8"));
        QVERIFY(!runtime.createKeywordSpotter(&error));
        QCOMPARE(error, QStringLiteral("KWS唤醒模型初始化失败"));
        // The library checks the configuration before it reads the model; with our
        // layout off by a field it complains here about "greedy_search".
        QTemporaryFile log;
        // Opening creates the file and its descriptor, which the redirection below needs.
        QVERIFY(log.open());
        // Text already buffered must go to the real stderr before the descriptor is switched, or
        // it would end up in the log.
        fflush(stderr);
        // Keeps a second descriptor for the real stderr, so it can be put back afterwards.
        const int savedStderr = ::dup(STDERR_FILENO);
        ::dup2(log.handle(), STDERR_FILENO);
        // The result is stored and checked only after stderr is restored. A failing QVERIFY
        // returns at once, which would leave the process writing to the log.
        const bool created = runtime.createOfflineRecognizer(&error);
        // Pushes the library's buffered output into the log while stderr still points there.
        fflush(stderr);
        ::dup2(savedStderr, STDERR_FILENO);
        ::close(savedStderr);
        QVERIFY(!created);
        QCOMPARE(error, QStringLiteral("ASR短句识别模型初始化失败"));
        // The duplicated descriptor shares its file offset with the log, so after the library's
        // writes the offset is at the end and reading must begin again from 0.
        log.seek(0);
        const QByteArray complaints = log.readAll();
        QVERIFY2(!complaints.contains("Errors in config"), complaints.constData());
    }

private:
    // One folder serves the whole run; init() empties it of traces, and it is deleted along with
    // the test object.
    QTemporaryDir m_trace;
};

// No GUI application is created, so the test runs without a display. The moc include after it is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_SherpaRuntime)
#include "tst_SherpaRuntime.moc"
