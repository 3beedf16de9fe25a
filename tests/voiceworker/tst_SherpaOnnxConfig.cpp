/*
 * Tests how the offline speech settings are put together: finding the resource root and the model
 * files, then laying "config.json" and environment variables over the defaults. Most cases are
 * rows of loadedRecord, which build real files and variables, call loadSherpaConfig and compare
 * the fields a row names. Placeholders in the rows are replaced by paths below one temporary
 * folder, and init empties that folder and clears the variables before each run. Separate tests
 * cover unreadable config files, relative roots, the completeness check, the text about missing
 * resources and the two word normalizers.
 */
#include "voiceworker/SherpaOnnxConfig.h"
#include "voiceworker/SherpaOnnxFileNames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Texts = QMap<QString, QString>;

// Finding the offline resources and layering defaults, model files, "config.json"
// and variables, over real folders in a temporary directory.
class tst_SherpaOnnxConfig : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The program folder of the current row. expand reads it for {APPDIR} and {APP}, so it has to
    // be set before any text with these is expanded.
    QString m_appDir;

    // Every variable the loader reads, cleared before each row.
    static QStringList variables()
    {
        // A variable missing here would carry a setting of the machine or of an earlier row into
        // the next one, so a new variable of the loader belongs in this list too. The last three
        // are general folder variables that decide where a root is looked for.
        return { "NORVALY_SHERPA_ONNX_DIR", "NORVALY_SHERPA_ONNX_CONFIG", "NORVALY_SHERPA_ONNX_KWS_DIR",
            "NORVALY_SHERPA_ONNX_ASR_DIR", "NORVALY_SHERPA_ONNX_LIBRARY", "NORVALY_SHERPA_ONNX_PROVIDER",
            "NORVALY_SHERPA_ONNX_THREADS", "NORVALY_SHERPA_ONNX_COMMAND_MS", "NORVALY_SHERPA_ONNX_FAR_FIELD_COMMAND_MS",
            "NORVALY_SHERPA_ONNX_MIN_COMMAND_MS", "NORVALY_SHERPA_ONNX_COMMAND_RECOGNITION",
            "NORVALY_SHERPA_ONNX_ENDPOINTING", "NORVALY_SHERPA_ONNX_ENDPOINT_WARMUP_MS",
            "NORVALY_SHERPA_ONNX_ENDPOINT_SPEECH_START_MS", "NORVALY_SHERPA_ONNX_ENDPOINT_SPEECH_END_SILENCE_MS",
            "NORVALY_SHERPA_ONNX_ENDPOINT_MIN_SPEECH_MS", "NORVALY_SHERPA_ONNX_ENDPOINT_NOISE_FLOOR_ADAPT_MS",
            "NORVALY_SHERPA_ONNX_ENDPOINT_ENERGY_RATIO", "NORVALY_SHERPA_ONNX_ENDPOINT_MIN_SPEECH_RMS",
            "NORVALY_SHERPA_ONNX_KWS_SCORE", "NORVALY_SHERPA_ONNX_KWS_THRESHOLD", "NORVALY_SHERPA_ONNX_ASR_TYPE",
            "NORVALY_SHERPA_ONNX_ASR_LANGUAGE", "NORVALY_SHERPA_ONNX_ASR_USE_ITN", "NORVALY_SHERPA_ONNX_KWS_ENCODER",
            "NORVALY_SHERPA_ONNX_KWS_DECODER", "NORVALY_SHERPA_ONNX_KWS_JOINER", "NORVALY_SHERPA_ONNX_KWS_TOKENS",
            "NORVALY_SHERPA_ONNX_KWS_KEYWORDS", "NORVALY_SHERPA_ONNX_KWS_BPE_VOCAB", "NORVALY_SHERPA_ONNX_ASR_MODEL",
            "NORVALY_SHERPA_ONNX_ASR_ENCODER", "NORVALY_SHERPA_ONNX_ASR_DECODER", "NORVALY_SHERPA_ONNX_ASR_JOINER",
            "NORVALY_SHERPA_ONNX_ASR_TOKENS", "NORVALY_SHERPA_ONNX_ASR_BPE_VOCAB", "ProgramData", "LOCALAPPDATA",
            "XDG_DATA_HOME" };
    }

    // Placeholders of the rows: {base} the temporary folder, {PD}, {LA}, {XDG} and
    // {APP} the machine, local-data, XDG and application candidates, {APPDIR} the program folder.
    QString expand(QString text) const
    {
        // All files of a row lie below this one folder, which init deletes as a whole.
        const QString base = m_dir.path() + QLatin1String("/case");
        // The order matters, as replacements bring in further placeholders: {PD} turns into text
        // with {base}, and {APP} into text with {APPDIR}. So {APP} must come before {APPDIR}, and
        // {base} last.
        text.replace(QLatin1String("{PD}"), QLatin1String("{base}/pd/NorvalyCashierPro/OfflineVoice/sherpa-onnx"));
        text.replace(QLatin1String("{LA}"), QLatin1String("{base}/la/NorvalyCashierPro/sherpa-onnx-runtime"));
        text.replace(QLatin1String("{XDG}"), QLatin1String("{base}/xdg/NorvalyCashierPro/sherpa-onnx-runtime"));
        text.replace(QLatin1String("{APP}"), QLatin1String("{APPDIR}/sherpa-onnx"));
        text.replace(QLatin1String("{APPDIR}"), m_appDir);
        text.replace(QLatin1String("{base}"), base);
        return text;
    }

    static void writeFile(const QString& path, const QByteArray& content)
    {
        // Rows name only files, so the folders above them are made here.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failed check leaves only this helper: the test is marked as failed but its caller goes
        // on.
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        file.write(content);
    }

    // The four files that make a resource root complete.
    static Texts completeRoot(const QString& root)
    {
        return { { root + "/config.json", "{}" }, { root + "/bin/libsherpa-onnx-c-api.so", "so" },
            { root + "/kws/tokens.txt", "a 1" }, { root + "/kws/keywords.txt", "k @k" } };
    }

    // Turns the record into text by field name, so a row can list just the fields it is about. A
    // new field of the record has to be added here before a row can name it.
    static Texts fields(const SherpaOnnxConfig& c)
    {
        // This form has at most six significant digits and no trailing zeros: 2.0 becomes "2" and
        // 0.006 stays "0.006". Expected values in the rows must be written in the same way.
        auto num = [](double value) { return QString::number(value); };
        auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
        return { { "rootDir", c.rootDir }, { "configFile", c.configFile }, { "library", c.library },
            { "provider", c.provider }, { "numThreads", num(c.numThreads) },
            { "commandDurationMs", num(c.commandDurationMs) },
            { "farFieldCommandDurationMs", num(c.farFieldCommandDurationMs) },
            { "minCommandDurationMs", num(c.minCommandDurationMs) }, { "commandRecognition", c.commandRecognition },
            { "endpointingEnabled", flag(c.endpointingEnabled) }, { "warmupMs", num(c.warmupMs) },
            { "speechStartMs", num(c.speechStartMs) }, { "speechEndSilenceMs", num(c.speechEndSilenceMs) },
            { "minSpeechMs", num(c.minSpeechMs) }, { "noiseFloorAdaptMs", num(c.noiseFloorAdaptMs) },
            { "energyRatio", num(c.energyRatio) }, { "minSpeechRms", num(c.minSpeechRms) },
            { "kws.encoder", c.kws.encoder }, { "kws.decoder", c.kws.decoder }, { "kws.joiner", c.kws.joiner },
            { "kws.tokens", c.kws.tokens }, { "kws.keywordsFile", c.kws.keywordsFile },
            { "kws.modelingUnit", c.kws.modelingUnit }, { "kws.bpeVocab", c.kws.bpeVocab },
            { "kws.maxActivePaths", num(c.kws.maxActivePaths) },
            { "kws.numTrailingBlanks", num(c.kws.numTrailingBlanks) }, { "kws.score", num(c.kws.score) },
            { "kws.threshold", num(c.kws.threshold) }, { "asr.type", c.asr.type }, { "asr.model", c.asr.model },
            { "asr.encoder", c.asr.encoder }, { "asr.decoder", c.asr.decoder }, { "asr.joiner", c.asr.joiner },
            { "asr.tokens", c.asr.tokens }, { "asr.modelType", c.asr.modelType },
            { "asr.modelingUnit", c.asr.modelingUnit }, { "asr.bpeVocab", c.asr.bpeVocab },
            { "asr.language", c.asr.language }, { "asr.useItn", flag(c.asr.useItn) } };
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Qt Test calls this before every test function and every row of a table, so each starts
    // without files and without the loader's variables.
    void init()
    {
        for (const QString& name : variables())
            qunsetenv(name.toLatin1().constData());
        QDir(m_dir.path() + QLatin1String("/case")).removeRecursively();
    }

    // Clears the variables and files of the last row too, which no further init would do.
    void cleanupTestCase() { init(); }

    void defaultsAreTheDocumentedOnes()
    {
        const Texts d = fields(defaultSherpaConfig());
        // The empty paths are part of the defaults: root, library and models are filled in only by
        // the discovery that loadSherpaConfig performs.
        const Texts expected { { "provider", "cpu" }, { "numThreads", "1" }, { "commandDurationMs", "3600" },
            { "farFieldCommandDurationMs", "5200" }, { "minCommandDurationMs", "450" },
            { "commandRecognition", "cloud" }, { "endpointingEnabled", "true" }, { "warmupMs", "250" },
            { "speechStartMs", "90" }, { "speechEndSilenceMs", "600" }, { "minSpeechMs", "300" },
            { "noiseFloorAdaptMs", "900" }, { "energyRatio", "2" }, { "minSpeechRms", "0.006" },
            { "kws.maxActivePaths", "4" }, { "kws.numTrailingBlanks", "1" }, { "kws.score", "3" },
            { "kws.threshold", "0.1" }, { "asr.type", "sensevoice" }, { "asr.language", "zh" },
            { "asr.useItn", "true" }, { "rootDir", "" }, { "library", "" }, { "kws.encoder", "" } };
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(d.value(it.key()), it.value());
    }

    // In files the key is a path and the value its content, in env the key is a variable, and in
    // expected it is a field name from fields(). Fields that a row leaves out are not compared.
    void loadedRecord_data()
    {
        QTest::addColumn<QString>("appDir");
        QTest::addColumn<Texts>("files");
        QTest::addColumn<Texts>("env");
        QTest::addColumn<Texts>("expected");

        // Points the machine and the local-data candidate into the temporary folder, so resources
        // installed on the machine running the test cannot affect a row.
        const Texts candidates { { "ProgramData", "{base}/pd" }, { "LOCALAPPDATA", "{base}/la" } };
        // Works on a copy and lets the second map win when both have a key, so a row can extend or
        // override the shared candidates.
        auto with = [](Texts a, const Texts& b) {
            for (auto it = b.cbegin(); it != b.cend(); ++it)
                a.insert(it.key(), it.value());
            return a;
        };
        const QString app = QStringLiteral("{base}/app");

        // Root discovery.
        QTest::newRow("nothing complete: machine candidate, even with a partial program folder")
            << app << Texts { { "{APP}/config.json", "{}" }, { "{APP}/bin/libsherpa-onnx-c-api.so", "so" } }
            << candidates
            << Texts { { "rootDir", "{PD}" }, { "configFile", "{PD}/config.json" },
                   { "library", "{PD}/bin/libsherpa-onnx-c-api.so" }, { "kws.encoder", "" } };
        // A complete program folder beats the machine candidate, which has no files here; that one
        // is only the answer when nothing is complete.
        QTest::newRow("program folder complete, others not")
            << app << completeRoot("{APP}") << candidates << Texts { { "rootDir", "{APP}" } };
        // The folder has all four files and is refused for its path alone. As no other candidate
        // is complete, the machine folder is the result although it is empty.
        QTest::newRow("program folder complete under a non-ASCII path is never chosen") << QStringLiteral(
            "{base}/收银台") << completeRoot("{APP}") << candidates << Texts { { "rootDir", "{PD}" } };
        // Both folders are complete, so only their order decides. With the next row this gives
        // machine, local data, program folder.
        QTest::newRow("local data before the program folder")
            << app << with(completeRoot("{APP}"), completeRoot("{LA}")) << candidates
            << Texts { { "rootDir", "{LA}" } };
        QTest::newRow("machine candidate before local data")
            << app << with(completeRoot("{PD}"), completeRoot("{LA}")) << candidates << Texts { { "rootDir", "{PD}" } };
        // Starts from two complete roots and takes one file away from the preferred one, so the
        // choice of the program folder can only be due to that file.
        Texts partialLocal = with(completeRoot("{LA}"), completeRoot("{APP}"));
        partialLocal.remove("{LA}/kws/keywords.txt");
        QTest::newRow("local data without keywords.txt is incomplete")
            << app << partialLocal << candidates << Texts { { "rootDir", "{APP}" } };
        // A value of blanks counts as not set. The program folder is complete too, which shows
        // that the XDG folder takes the place of local data in the order and does not come last.
        QTest::newRow("blank local data means the XDG data home")
            << app << with(completeRoot("{XDG}"), completeRoot("{APP}"))
            << Texts { { "ProgramData", "{base}/pd" }, { "LOCALAPPDATA", "  " }, { "XDG_DATA_HOME", "{base}/xdg" } }
            << Texts { { "rootDir", "{XDG}" } };
        // The row writes nothing there. With no complete root elsewhere, that folder is the result
        // whether it exists or not.
        QTest::newRow("blank machine folder means /var/lib")
            << app << Texts {} << Texts { { "ProgramData", " " }, { "LOCALAPPDATA", "{base}/la" } }
            << Texts { { "rootDir", "/var/lib/NorvalyCashierPro/OfflineVoice/sherpa-onnx" } };
        // The named folder does not exist while the machine candidate is complete, so the variable
        // is taken without a check. The blanks around it are trimmed and "x/../own" is shortened
        // to "own".
        QTest::newRow("the root variable wins unchecked and cleaned")
            << app << completeRoot("{PD}") << with(candidates, { { "NORVALY_SHERPA_ONNX_DIR", " {base}/x/../own/ " } })
            << Texts { { "rootDir", "{base}/own" }, { "configFile", "{base}/own/config.json" } };

        // Model discovery.
        QTest::newRow("8-bit twins win; decoder has one pattern; keywords fallback is case-sensitive")
            << app
            << Texts { { "{PD}/kws/encoder-epoch-12.onnx", "" }, { "{PD}/kws/encoder-epoch-12.int8.onnx", "" },
                   { "{PD}/kws/decoder-epoch-12.onnx", "" }, { "{PD}/kws/joiner-epoch-12.onnx", "" },
                   { "{PD}/kws/joiner-epoch-12.int8.onnx", "" }, { "{PD}/kws/tokens.txt", "" },
                   { "{PD}/kws/Keywords.txt", "" }, { "{PD}/kws/my_keywords_b.txt", "" },
                   { "{PD}/kws/my_keywords_a.txt", "" }, { "{PD}/kws/.0_keywords.txt", "" } }
            << candidates
            << Texts { { "kws.encoder", "{PD}/kws/encoder-epoch-12.int8.onnx" },
                   { "kws.decoder", "{PD}/kws/decoder-epoch-12.onnx" },
                   { "kws.joiner", "{PD}/kws/joiner-epoch-12.int8.onnx" }, { "kws.tokens", "{PD}/kws/tokens.txt" },
                   { "kws.keywordsFile", "{PD}/kws/my_keywords_a.txt" } };
        // No type is configured here: finding an encoder while no model file exists is what turns
        // the default "sensevoice" into "transducer".
        QTest::newRow("recognizer encoder without model is a transducer")
            << app
            << Texts { { "{PD}/asr/encoder.onnx", "" }, { "{PD}/asr/decoder.onnx", "" }, { "{PD}/asr/joiner.onnx", "" },
                   { "{PD}/asr/tokens.txt", "" } }
            << candidates
            << Texts { { "asr.type", "transducer" }, { "asr.encoder", "{PD}/asr/encoder.onnx" }, { "asr.model", "" },
                   { "asr.tokens", "{PD}/asr/tokens.txt" } };
        // A model file outweighs the encoder when the type is worked out. Of the two model files
        // the 8-bit one is taken.
        QTest::newRow("model.int8.onnx beside an encoder makes it sensevoice")
            << app
            << Texts { { "{PD}/asr/encoder.onnx", "" }, { "{PD}/asr/model.onnx", "" },
                   { "{PD}/asr/model.int8.onnx", "" } }
            << candidates << Texts { { "asr.type", "sensevoice" }, { "asr.model", "{PD}/asr/model.int8.onnx" } };
        // The type is trimmed and compared without regard to case, and "zipformer" is another word
        // for a transducer.
        QTest::newRow("ZipFormer type in config.json is a transducer")
            << app << Texts { { "{PD}/config.json", "{\"asr\":{\"type\":\" ZipFormer \"}}" } } << candidates
            << Texts { { "asr.type", "transducer" } };
        // Both values are relative and are joined to the root that was found, not to the working
        // directory.
        QTest::newRow("model folders from variables, relative to the root")
            << app << Texts { { "{PD}/models/k/tokens.txt", "" }, { "{PD}/models/a/model.onnx", "" } }
            << with(candidates,
                   { { "NORVALY_SHERPA_ONNX_KWS_DIR", "models/k" }, { "NORVALY_SHERPA_ONNX_ASR_DIR", "models/a" } })
            << Texts { { "kws.tokens", "{PD}/models/k/tokens.txt" }, { "asr.model", "{PD}/models/a/model.onnx" } };

        // Values of config.json and variables.
        QTest::newRow("numThreads 2.5 ignored") << app << Texts { { "{PD}/config.json", "{\"numThreads\":2.5}" } }
                                                << candidates << Texts { { "numThreads", "1" } };
        // A whole number beyond the accepted range falls back to the default of 1; it is not
        // pulled down to the highest accepted value.
        QTest::newRow("numThreads 9 ignored") << app << Texts { { "{PD}/config.json", "{\"numThreads\":9}" } }
                                              << candidates << Texts { { "numThreads", "1" } };
        // The type must be right as well: "2" in quotes is text, and the loader does not convert
        // it.
        QTest::newRow("numThreads as a string ignored")
            << app << Texts { { "{PD}/config.json", "{\"numThreads\":\"2\"}" } } << candidates
            << Texts { { "numThreads", "1" } };
        // A refused variable leaves the value of the layer below, here the 3 from the file, not
        // the default of 1.
        QTest::newRow("THREADS=9 ignored, not clamped")
            << app << Texts { { "{PD}/config.json", "{\"numThreads\":3}" } }
            << with(candidates, { { "NORVALY_SHERPA_ONNX_THREADS", "9" } }) << Texts { { "numThreads", "3" } };
        // Variables are text by nature, so here, unlike in the file, blanks are trimmed and the
        // number is parsed.
        QTest::newRow("THREADS in range wins over the file")
            << app << Texts { { "{PD}/config.json", "{\"numThreads\":3}" } }
            << with(candidates, { { "NORVALY_SHERPA_ONNX_THREADS", " 4 " } }) << Texts { { "numThreads", "4" } };
        // When both spellings are present, the one in the "endpointing" object decides; the two
        // values differ so that the winner can be seen.
        QTest::newRow("endpointing.enabled wins over the top-level key")
            << app
            << Texts { { "{PD}/config.json", "{\"endpointingEnabled\":false,\"endpointing\":{\"enabled\":true}}" } }
            << candidates << Texts { { "endpointingEnabled", "true" } };
        // Unlike a bad number, an unknown word is not ignored: it means false and overrides the
        // true from the file.
        QTest::newRow("ENDPOINTING outside the true words is false")
            << app << Texts { { "{PD}/config.json", "{\"endpointing\":{\"enabled\":true}}" } }
            << with(candidates, { { "NORVALY_SHERPA_ONNX_ENDPOINTING", "enabled" } })
            << Texts { { "endpointingEnabled", "false" } };
        QTest::newRow("PROVIDER trimmed and lower-cased")
            << app << Texts {} << with(candidates, { { "NORVALY_SHERPA_ONNX_PROVIDER", " CUDA " } })
            << Texts { { "provider", "cuda" } };
        // Blank text counts as no value; otherwise the provider would become empty.
        QTest::newRow("blank provider in the file keeps cpu")
            << app << Texts { { "{PD}/config.json", "{\"provider\":\"  \"}" } } << candidates
            << Texts { { "provider", "cpu" } };
        QTest::newRow("provider from the file is lower-cased")
            << app << Texts { { "{PD}/config.json", "{\"provider\":\" CoreML \"}" } } << candidates
            << Texts { { "provider", "coreml" } };
        // Several values here are zero, and zero is a real setting: a loader that took it for a
        // missing value would return 250 for warmupMs and 1 for numTrailingBlanks.
        QTest::newRow("endpointing and keyword values in range")
            << app
            << Texts { { "{PD}/config.json",
                   "{\"endpointing\":{\"warmupMs\":0,\"speechStartMs\":500,\"energyRatio\":8,\"minSpeechRms\":0.002},"
                   "\"kws\":{\"maxActivePaths\":16,\"numTrailingBlanks\":0,\"score\":0.1,\"threshold\":1,"
                   "\"modelingUnit\":\" cjkchar \"}}" } }
            << candidates
            << Texts { { "warmupMs", "0" }, { "speechStartMs", "500" }, { "energyRatio", "8" },
                   { "minSpeechRms", "0.002" }, { "kws.maxActivePaths", "16" }, { "kws.numTrailingBlanks", "0" },
                   { "kws.score", "0.1" }, { "kws.threshold", "1" }, { "kws.modelingUnit", "cjkchar" } };
        // Every field is judged by itself and a wrong one keeps its own default. The row mixes
        // numbers just outside a range, such as 1499 and 1501, with wrong types: true for a
        // number, "false" and 0 for booleans, and a number in quotes.
        QTest::newRow("values out of range or mistyped keep the defaults")
            << app
            << Texts { { "{PD}/config.json",
                   "{\"commandDurationMs\":1499,\"minCommandDurationMs\":true,\"endpointingEnabled\":\"false\","
                   "\"endpointing\":{\"speechEndSilenceMs\":1501,\"energyRatio\":1.4,\"minSpeechRms\":\"0.01\"},"
                   "\"kws\":{\"score\":10.5},\"asr\":{\"useItn\":0,\"language\":\"\"}}" } }
            << candidates
            << Texts { { "commandDurationMs", "3600" }, { "minCommandDurationMs", "450" },
                   { "endpointingEnabled", "true" }, { "speechEndSilenceMs", "600" }, { "energyRatio", "2" },
                   { "minSpeechRms", "0.006" }, { "kws.score", "3" }, { "asr.useItn", "true" },
                   { "asr.language", "zh" } };
        // Good and bad variables stand side by side: the score of 4.5 and "off" take effect while
        // the bad ones change nothing. 2000.5 is refused because the duration must be a whole
        // number. The language is trimmed but, unlike the provider, keeps its upper case.
        QTest::newRow("variables out of range or not numbers are ignored")
            << app << Texts {}
            << with(candidates,
                   { { "NORVALY_SHERPA_ONNX_ENDPOINT_ENERGY_RATIO", "9" },
                       { "NORVALY_SHERPA_ONNX_ENDPOINT_MIN_SPEECH_RMS", "abc" },
                       { "NORVALY_SHERPA_ONNX_COMMAND_MS", "2000.5" }, { "NORVALY_SHERPA_ONNX_KWS_SCORE", "4.5" },
                       { "NORVALY_SHERPA_ONNX_ASR_USE_ITN", "off" }, { "NORVALY_SHERPA_ONNX_ASR_LANGUAGE", " En " } })
            << Texts { { "energyRatio", "2" }, { "minSpeechRms", "0.006" }, { "commandDurationMs", "3600" },
                   { "kws.score", "4.5" }, { "asr.useItn", "false" }, { "asr.language", "En" } };
        // Several words mean local recognition; the record holds the one normal form "local", so
        // later code has a single word to compare.
        QTest::newRow("commandRecognition Sherpa-ONNX is local")
            << app << Texts { { "{PD}/config.json", "{\"commandRecognition\":\"Sherpa-ONNX\"}" } } << candidates
            << Texts { { "commandRecognition", "local" } };
        // The mode key says "offline", which means local. A blank in the other key must not
        // replace that with the default "cloud".
        QTest::newRow("blank commandRecognition keeps the mode key")
            << app
            << Texts { { "{PD}/config.json", "{\"commandRecognitionMode\":\"offline\",\"commandRecognition\":\" \"}" } }
            << candidates << Texts { { "commandRecognition", "local" } };
        // The counterpart of the row before: a value that is not blank does replace the mode key,
        // and a word outside the local ones means cloud.
        QTest::newRow("a vendor name is cloud")
            << app
            << Texts { { "{PD}/config.json",
                   "{\"commandRecognitionMode\":\"offline\",\"commandRecognition\":\"azure\"}" } }
            << candidates << Texts { { "commandRecognition", "cloud" } };
        // Both variables pass through the same normalizing as the file's values: " SHERPA "
        // becomes "local" and "Paraformer" is lower-cased.
        QTest::newRow("COMMAND_RECOGNITION and ASR_TYPE variables")
            << app << Texts {}
            << with(candidates,
                   { { "NORVALY_SHERPA_ONNX_COMMAND_RECOGNITION", " SHERPA " },
                       { "NORVALY_SHERPA_ONNX_ASR_TYPE", "Paraformer" } })
            << Texts { { "commandRecognition", "local" }, { "asr.type", "paraformer" } };

        // Whole files ignored.
        QTest::newRow("a JSON array is ignored whole; variables still apply")
            << app << Texts { { "{PD}/config.json", "[{\"numThreads\":3,\"provider\":\"cuda\"}]" } }
            << with(candidates, { { "NORVALY_SHERPA_ONNX_COMMAND_MS", "2000" } })
            << Texts { { "numThreads", "1" }, { "provider", "cpu" }, { "commandDurationMs", "2000" } };
        // The values before the break are well formed, but none of them is used. A half-read file
        // would mix its settings with defaults.
        QTest::newRow("a truncated file is ignored whole")
            << app << Texts { { "{PD}/config.json", "{\"numThreads\":3,\"provider\":\"cuda\",\"kws\":{\"score\":" } }
            << candidates << Texts { { "numThreads", "1" }, { "provider", "cpu" }, { "kws.score", "3" } };

        // Paths.
        QTest::newRow("relative kws paths resolve against the root")
            << app
            << Texts { { "{PD}/config.json",
                           "{\"kws\":{\"encoder\":\" models/./enc.onnx "
                           "\",\"tokens\":\"\",\"bpeVocab\":\"/abs//bpe.vocab\"}}" },
                   { "{PD}/kws/tokens.txt", "" } }
            << candidates
            << Texts { { "kws.encoder", "{PD}/models/enc.onnx" }, { "kws.tokens", "{PD}/kws/tokens.txt" },
                   { "kws.bpeVocab", "/abs/bpe.vocab" } };
        // These two variables are not joined to the root: "conf/../my.json" becomes "my.json" and
        // stays relative. The tokens variable in the same row does get the root in front, as model
        // paths do.
        QTest::newRow("relative CONFIG and LIBRARY variables are only cleaned")
            << app << Texts {}
            << with(candidates,
                   { { "NORVALY_SHERPA_ONNX_CONFIG", " conf/../my.json " },
                       { "NORVALY_SHERPA_ONNX_LIBRARY", "lib/./x.so" },
                       { "NORVALY_SHERPA_ONNX_KWS_TOKENS", "kws/t.txt" } })
            << Texts { { "configFile", "my.json" }, { "library", "lib/x.so" }, { "kws.tokens", "{PD}/kws/t.txt" } };
        // A configured library is taken as written and not looked up. Falling back to the one in
        // "bin" would hide the wrong setting; its absence shows up in checkSherpaResources
        // instead.
        QTest::newRow("library key replaces the found library even when missing")
            << app
            << Texts { { "{PD}/config.json", "{\"library\":\"bin/other.so\"}" },
                   { "{PD}/bin/libsherpa-onnx-c-api.so", "so" } }
            << candidates << Texts { { "library", "{PD}/bin/other.so" } };
        // The root holds no library at all here, which is the only case in which the one beside
        // the program is taken.
        QTest::newRow("library beside the program when the root has none")
            << app << Texts { { "{APPDIR}/libsherpa-onnx-c-api.so", "so" } } << candidates
            << Texts { { "library", "{APPDIR}/libsherpa-onnx-c-api.so" } };
        // The npm package, as scripts/setup.sh unpacks it, has no bin folder.
        QTest::newRow("library at the top of the root, as the npm package keeps it")
            << app
            << Texts { { "{base}/pkg/libsherpa-onnx-c-api.so", "so" }, { "{APPDIR}/libsherpa-onnx-c-api.so", "so" } }
            << with(candidates, { { "NORVALY_SHERPA_ONNX_DIR", "{base}/pkg" } })
            << Texts { { "rootDir", "{base}/pkg" }, { "library", "{base}/pkg/libsherpa-onnx-c-api.so" } };
        // Fixes the order between the two places inside a root, so adding the top-level place does
        // not change the result for a root with a "bin" folder.
        QTest::newRow("bin before the top when both hold one")
            << app
            << Texts { { "{base}/pkg/libsherpa-onnx-c-api.so", "so" },
                   { "{base}/pkg/bin/libsherpa-onnx-c-api.so", "so" } }
            << with(candidates, { { "NORVALY_SHERPA_ONNX_DIR", "{base}/pkg" } })
            << Texts { { "library", "{base}/pkg/bin/libsherpa-onnx-c-api.so" } };
        // Moves the library of a complete root from "bin" to the top, leaving the other three
        // files as they were.
        Texts topLibrary = completeRoot("{LA}");
        topLibrary.remove("{LA}/bin/libsherpa-onnx-c-api.so");
        topLibrary.insert("{LA}/libsherpa-onnx-c-api.so", "so");
        QTest::newRow("a root with its library at the top is complete")
            << app << topLibrary << candidates
            << Texts { { "rootDir", "{LA}" }, { "library", "{LA}/libsherpa-onnx-c-api.so" } };
    }

    void loadedRecord()
    {
        QFETCH(QString, appDir);
        QFETCH(Texts, files);
        QFETCH(Texts, env);
        QFETCH(Texts, expected);

        // Cleared first so that the folder of the row before cannot enter the new one; the rows
        // write their program folder with {base} only.
        m_appDir.clear();
        m_appDir = expand(appDir);
        QVERIFY(QDir().mkpath(m_appDir));
        // Files and variables must all be in place before the load below, which reads them once
        // and returns a finished record.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeFile(expand(it.key()), it.value().toUtf8());
        // Values are expanded too, because most of the folder variables hold placeholders.
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            qputenv(it.key().toLatin1().constData(), expand(it.value()).toUtf8());

        const Texts actual = fields(loadSherpaConfig(m_appDir));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // A field name that fields() does not know would otherwise read as empty text and
            // could match an expected empty value.
            QVERIFY2(actual.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(actual.value(it.key()), expand(it.value()));
        }
    }

    // A pipe or a link to an endless file as the package's config.json is skipped at once, as a
    // damaged one is: the defaults and variables hold.
    void endlessConfigFileIgnored_data()
    {
        QTest::addColumn<QString>("target"); // of a link in the file's place; empty: a pipe itself
        QTest::newRow("pipe") << QString();
        QTest::newRow("link to the page map") << "/proc/self/pagemap";
    }

    void endlessConfigFileIgnored()
    {
        QFETCH(QString, target);
        const QString path = expand(QStringLiteral("{base}/config.json"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // Opening a pipe for reading normally waits until someone writes to it, and nobody does
        // here. A loader that simply opened the path would hang.
        if (target.isEmpty())
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(target, path));
        // Naming the file by variable leads the loader straight to it, so the row needs no
        // resource root.
        qputenv("NORVALY_SHERPA_ONNX_CONFIG", path.toUtf8());
        m_appDir = expand(QStringLiteral("{base}/app"));
        QVERIFY(QDir().mkpath(m_appDir));
        QElapsedTimer timer;
        timer.start();
        const SherpaOnnxConfig config = loadSherpaConfig(m_appDir);
        // The limit is generous for skipping a file but far too short for reading one without an
        // end.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
        // The path is still recorded although its content was ignored, so the record shows which
        // file was meant.
        QCOMPARE(config.configFile, path);
        QCOMPARE(config.numThreads, defaultSherpaConfig().numThreads);
        QCOMPARE(config.provider, defaultSherpaConfig().provider);
    }

    // A relative root is the one a shell at the working directory means, whatever folder the
    // program lies in, and every path of the record is absolute.
    void relativeRootVariableFromTheWorkingDirectory()
    {
        const QString checkout = m_dir.path() + QLatin1String("/case/checkout");
        // The library lies at the top of the root and config.json names a relative path, so one
        // load shows root, library and model path all made absolute.
        writeFile(checkout + "/third_party/sherpa-onnx/libsherpa-onnx-c-api.so", "so");
        writeFile(checkout + "/third_party/sherpa-onnx/config.json", "{\"kws\":{\"tokens\":\"kws/t.txt\"}}");
        const QString appDir = m_dir.path() + QLatin1String("/case/app");
        QVERIFY(QDir().mkpath(appDir));
        // The working directory belongs to the whole process, so it is remembered here and put
        // back right after the load. Restoring it before the comparisons keeps a failed one from
        // leaving later tests in this folder.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(checkout));
        qputenv("NORVALY_SHERPA_ONNX_DIR", "third_party/sherpa-onnx");
        const SherpaOnnxConfig config = loadSherpaConfig(appDir);
        QVERIFY(QDir::setCurrent(before));

        // The system reports the working directory with links resolved, and the temporary folder
        // may lie behind a link, so the expected root is resolved in the same way.
        const QString root = QDir(checkout).canonicalPath() + QLatin1String("/third_party/sherpa-onnx");
        QCOMPARE(config.rootDir, root);
        QCOMPARE(config.configFile, root + QLatin1String("/config.json"));
        QCOMPARE(config.library, root + QLatin1String("/libsherpa-onnx-c-api.so"));
        // The file does not exist; a configured path is made absolute without being checked.
        QCOMPARE(config.kws.tokens, root + QLatin1String("/kws/t.txt"));
    }

    // Each row but the first takes away one file, so every one of the four is shown to be
    // necessary.
    void completeRootNeedsAllFourFiles_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("complete");
        QTest::newRow("all present") << QString() << true;
        QTest::newRow("no config.json") << QStringLiteral("config.json") << false;
        QTest::newRow("no library") << QStringLiteral("bin/libsherpa-onnx-c-api.so") << false;
        QTest::newRow("no kws tokens") << QStringLiteral("kws/tokens.txt") << false;
        QTest::newRow("no keywords") << QStringLiteral("kws/keywords.txt") << false;
    }

    void completeRootNeedsAllFourFiles()
    {
        QFETCH(QString, missing);
        QFETCH(bool, complete);
        const QString root = m_dir.path() + QLatin1String("/case/root");
        const Texts files = completeRoot(root);
        // The whole set is written first and one file removed afterwards, so a root that counts as
        // incomplete lacks exactly that file.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeFile(it.key(), it.value().toUtf8());
        if (!missing.isEmpty())
            QVERIFY(QFile::remove(root + QLatin1Char('/') + missing));
        QCOMPARE(isCompleteSherpaRoot(root), complete);
        // A blank root has to be refused as such and not be read as the working directory.
        QVERIFY(!isCompleteSherpaRoot(QStringLiteral("  ")));
        // The test's paths spell the library name out, so this ties them to the constant; if it
        // changes, this line says why the other rows fail.
        QCOMPARE(SherpaOnnxFileNames::cApiLibrary, QLatin1StringView("libsherpa-onnx-c-api.so"));
    }

    // The expected text lists what is missing in a fixed order. An entry has its path in brackets
    // when a path is set but the file is gone, and only its label when no path is set. An empty
    // text means nothing is missing.
    void resourceCheck_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("keywordSpotting");
        QTest::addColumn<bool>("recognizer");
        QTest::addColumn<QString>("expected");

        QTest::newRow("everything present, no BPE vocabulary") << QString() << true << true << QString();
        // Shows both forms in one message: the encoder's path is set but the file was deleted,
        // while the tokens path is empty.
        QTest::newRow("vanished encoder and empty tokens")
            << QStringLiteral("vanished-encoder,empty-tokens") << true << true
            << QStringLiteral("sherpa-onnx资源不完整：KWS encoder({R}/kws/encoder.onnx)，KWS tokens");
        // The same damage as above, but only the recognizer is asked for and its files are there,
        // so nothing is reported.
        QTest::newRow("keyword spotting not asked for")
            << QStringLiteral("vanished-encoder,empty-tokens") << false << true << QString();
        // With both parts switched off the library is still required, because neither could run
        // without it.
        QTest::newRow("missing library always counts, with its path")
            << QStringLiteral("vanished-library") << false << false
            << QStringLiteral("sherpa-onnx资源不完整：sherpa-onnx C API运行库({R}/bin/libsherpa-onnx-c-api.so)");
        // A vocabulary is optional: left empty it is not mentioned, as in the first row, but once
        // named it has to exist.
        QTest::newRow("named BPE vocabularies must exist")
            << QStringLiteral("bpe") << true << true
            << QStringLiteral(
                   "sherpa-onnx资源不完整：KWS bpe_vocab({R}/kws/bpe.vocab)，ASR bpe_vocab({R}/asr/bpe.vocab)");
        // Encoder and joiner have no path and appear as labels alone; the decoder has a path
        // without a file and appears with it. The model file plays no part for this type.
        QTest::newRow("transducer needs its three files")
            << QStringLiteral("transducer") << false << true
            << QStringLiteral("sherpa-onnx资源不完整：ASR encoder，ASR decoder({R}/asr/decoder.onnx)，ASR joiner");
        QTest::newRow("paraformer model label") << QStringLiteral("paraformer") << false << true
                                                << QStringLiteral("sherpa-onnx资源不完整：ASR paraformer model");
    }

    void resourceCheck()
    {
        QFETCH(QString, change);
        QFETCH(bool, keywordSpotting);
        QFETCH(bool, recognizer);
        QFETCH(QString, expected);

        const QString root = m_dir.path() + QLatin1String("/case/check");
        // The record is filled by hand rather than loaded, so this test depends on neither
        // discovery nor variables.
        SherpaOnnxConfig config = defaultSherpaConfig();
        config.rootDir = root;
        config.library = root + QLatin1String("/bin/libsherpa-onnx-c-api.so");
        config.kws.encoder = root + QLatin1String("/kws/encoder.onnx");
        config.kws.decoder = root + QLatin1String("/kws/decoder.onnx");
        config.kws.joiner = root + QLatin1String("/kws/joiner.onnx");
        config.kws.tokens = root + QLatin1String("/kws/tokens.txt");
        config.kws.keywordsFile = root + QLatin1String("/kws/keywords.txt");
        config.asr.model = root + QLatin1String("/asr/model.int8.onnx");
        config.asr.tokens = root + QLatin1String("/asr/tokens.txt");
        // Creates all files first, so that whatever the message names comes from the row's change.
        for (const QString& path : { config.library, config.kws.encoder, config.kws.decoder, config.kws.joiner,
                 config.kws.tokens, config.kws.keywordsFile, config.asr.model, config.asr.tokens })
            writeFile(path, "x");

        // Skipping empty parts makes the empty change of the first row an empty list and not a
        // list with one empty word.
        const QStringList changes = change.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (changes.contains(QLatin1String("vanished-encoder")))
            QVERIFY(QFile::remove(config.kws.encoder));
        if (changes.contains(QLatin1String("empty-tokens")))
            config.kws.tokens.clear();
        if (changes.contains(QLatin1String("vanished-library")))
            QVERIFY(QFile::remove(config.library));
        if (changes.contains(QLatin1String("bpe"))) {
            // The two vocabulary files are deliberately not written; the row is about paths that
            // point at nothing.
            config.kws.bpeVocab = root + QLatin1String("/kws/bpe.vocab");
            config.asr.bpeVocab = root + QLatin1String("/asr/bpe.vocab");
        }
        if (changes.contains(QLatin1String("transducer"))) {
            // The blanks and the capital letter show that the check normalizes the type itself, as
            // a record filled in by hand has not been through the loader.
            config.asr.type = QStringLiteral(" Transducer ");
            config.asr.decoder = root + QLatin1String("/asr/decoder.onnx");
        }
        if (changes.contains(QLatin1String("paraformer"))) {
            config.asr.type = QStringLiteral("paraformer");
            // Without a path only the label can appear in the message, and that label includes the
            // type.
            config.asr.model.clear();
        }
        // The root differs with every run, so it is put into the expected text here.
        expected.replace(QLatin1String("{R}"), root);
        QCOMPARE(checkSherpaResources(config, keywordSpotting, recognizer), expected);
    }

    // Each text goes through both functions, which know different words. A word that a function
    // does not know, or a blank, gives its default: "cloud" for the recognition and "sensevoice"
    // for the type. So "paraformer" is cloud as a recognition but keeps its own name as a type.
    void normalizers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("recognition");
        QTest::addColumn<QString>("asrType");
        QTest::newRow("blank") << QStringLiteral(" ") << "cloud"
                               << "sensevoice";
        QTest::newRow("offline") << QStringLiteral(" OFFLINE ") << "local"
                                 << "sensevoice";
        QTest::newRow("sherpa-onnx") << QStringLiteral("sherpa-onnx") << "local"
                                     << "sensevoice";
        // Only the spelling with a hyphen is known; the underscore makes it an unknown word, and
        // that means cloud.
        QTest::newRow("sherpa_onnx is not a listed word") << QStringLiteral("sherpa_onnx") << "cloud"
                                                          << "sensevoice";
        QTest::newRow("streaming-transducer") << QStringLiteral("Streaming-Transducer") << "cloud"
                                              << "transducer";
        QTest::newRow("paraformer") << QStringLiteral("paraformer") << "cloud"
                                    << "paraformer";
        // The name of a model family the type does not cover is no error; it turns into the
        // default type.
        QTest::newRow("whisper") << QStringLiteral("whisper") << "cloud"
                                 << "sensevoice";
    }

    void normalizers()
    {
        QFETCH(QString, text);
        QFETCH(QString, recognition);
        QFETCH(QString, asrType);
        QCOMPARE(normalizeCommandRecognition(text), recognition);
        QCOMPARE(normalizeAsrType(text), asrType);
    }
};

QTEST_GUILESS_MAIN(tst_SherpaOnnxConfig)
#include "tst_SherpaOnnxConfig.moc"
