/*
 * Builds the voice configuration in layers, where a later layer replaces what an earlier one set:
 * built-in defaults, files found on disk, "config.json", then environment variables.
 * loadSherpaConfig() fixes the root folder first, because relative paths in the later layers are
 * resolved against it. Values that cannot be used are passed over without an error.
 * checkSherpaResources() is the step that reports, by naming the files that a finished
 * configuration still lacks.
 */
#include "SherpaOnnxConfig.h"

#include "SherpaOnnxFileNames.h"
#include "core/JsonRead.h"
#include "platform/BoundedFileRead.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cmath>

namespace {

// A relative path stays relative here and so is taken against the working directory, unlike one
// that goes through resolveSherpaPath().
QString cleanedPath(const QString& path)
{
    const QString trimmed = path.trimmed();
    return trimmed.isEmpty() ? QString() : QDir::cleanPath(trimmed);
}

// name has to be relative: an absolute one would be placed under dir instead of replacing it.
QString joinPath(const QString& dir, const QString& name)
{
    return QDir::cleanPath(dir + QLatin1Char('/') + name);
}

// A folder of that name does not count, while a link to a regular file does.
bool isExistingFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// An unset variable and a blank one both come out empty, which the callers read as "not
// configured".
QString environmentText(const char* name)
{
    return QString::fromUtf8(qgetenv(name)).trimmed();
}

bool isAsciiPath(const QString& path)
{
    for (QChar c : path) {
        if (c.unicode() > 127)
            return false;
    }
    return true;
}

QString cApiLibraryRelativePath()
{
    return SherpaOnnxFileNames::libraryFolder + QLatin1Char('/') + SherpaOnnxFileNames::cApiLibrary;
}

// The C API library of a root: in its "bin" folder, or at the top as the npm package keeps
// it. The "bin" path when neither exists.
QString cApiLibraryOfRoot(const QString& rootDir)
{
    // This path is also the answer when neither file exists, so the later message about a missing
    // library can name a concrete place.
    const QString inBin = joinPath(rootDir, cApiLibraryRelativePath());
    if (!isExistingFile(inBin)) {
        const QString atTop = joinPath(rootDir, SherpaOnnxFileNames::cApiLibrary);
        if (isExistingFile(atTop))
            return atTop;
    }
    return inBin;
}

// --- "config.json" values: a value of the wrong kind or out of range is skipped.

void readWhole(const QJsonObject& object, QLatin1StringView key, int low, int high, int& field)
{
    const QJsonValue value = object.value(key);
    // A missing key gives an undefined value, which fails this test as well, so the field keeps
    // what the earlier layers set.
    if (!value.isDouble())
        return;
    const double number = value.toDouble();
    // JSON numbers arrive as doubles: 3.0 is accepted as 3 and 3.5 is refused. With limits 1 to 4,
    // a value of 8 leaves the field alone instead of becoming 4. The range test also has to
    // precede the cast, which is undefined for a double that int cannot hold.
    if (!std::isfinite(number) || number != std::trunc(number) || number < low || number > high)
        return;
    field = int(number);
}

bool inFloatRange(double number, float low, float high)
{
    if (!std::isfinite(number))
        return false;
    // Compared as float because the limits are floats. The double 0.1 is slightly smaller than
    // 0.1f, so a comparison in double would refuse a configured 0.1 at a lower limit of 0.1f.
    const float value = float(number);
    return value >= low && value <= high;
}

void readFloat(const QJsonObject& object, QLatin1StringView key, float low, float high, float& field)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble() && inFloatRange(value.toDouble(), low, high))
        field = float(value.toDouble());
}

void readBool(const QJsonObject& object, QLatin1StringView key, bool& field)
{
    const QJsonValue value = object.value(key);
    // Only a JSON true or false counts; 1 or "true" is skipped, though envBool() accepts those
    // texts.
    if (value.isBool())
        field = value.toBool();
}

void readText(const QJsonObject& object, QLatin1StringView key, QString& field)
{
    const QString text = JsonRead::trimmedString(object.value(key));
    // Blank text counts as absent, so the file cannot clear a value that was set earlier.
    if (!text.isEmpty())
        field = text;
}

void readPath(const QJsonObject& object, QLatin1StringView key, const QString& rootDir, QString& field)
{
    const QString text = JsonRead::trimmedString(object.value(key));
    // Relative paths are resolved against the root folder, not against the folder of the
    // configuration file, which may lie elsewhere.
    if (!text.isEmpty())
        field = resolveSherpaPath(rootDir, text);
}

// A few hundred bytes of options; a larger file is not one of ours.
constexpr qint64 maxConfigFileBytes = 1024 * 1024;

// A file that cannot be read, is too large, does not parse or holds something other than an object
// gives an empty object, which loadSherpaConfig() treats as no file at all.
QJsonObject readConfigFile(const QString& path)
{
    const BoundedFileRead read = readBoundedFile(path, maxConfigFileBytes);
    if (!read.ok())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes);
    return document.isObject() ? document.object() : QJsonObject();
}

void applyConfigFile(SherpaOnnxConfig& config, const QJsonObject& json)
{
    using namespace Qt::Literals::StringLiterals;
    const QString& root = config.rootDir;
    readText(json, "provider"_L1, config.provider);
    readWhole(json, "numThreads"_L1, 1, 4, config.numThreads);
    readWhole(json, "commandDurationMs"_L1, 1500, 8000, config.commandDurationMs);
    readWhole(json, "farFieldCommandDurationMs"_L1, 2500, 10000, config.farFieldCommandDurationMs);
    readWhole(json, "minCommandDurationMs"_L1, 200, 2000, config.minCommandDurationMs);
    // Two keys are accepted for one setting. "commandRecognition" is read second, so it wins when
    // both are present.
    readText(json, "commandRecognitionMode"_L1, config.commandRecognition);
    readText(json, "commandRecognition"_L1, config.commandRecognition);
    // Normalised after both reads, so an unknown word from either key ends up as "cloud".
    config.commandRecognition = normalizeCommandRecognition(config.commandRecognition);
    readBool(json, "endpointingEnabled"_L1, config.endpointingEnabled);

    // toObject() gives an empty object for a missing or wrongly typed entry, so the reads below
    // then change nothing. The same holds for "kws" and "asr".
    const QJsonObject endpointing = json.value("endpointing"_L1).toObject();
    // Overrides the top-level "endpointingEnabled" read just before when both are given.
    readBool(endpointing, "enabled"_L1, config.endpointingEnabled);
    readWhole(endpointing, "warmupMs"_L1, 0, 1000, config.warmupMs);
    readWhole(endpointing, "speechStartMs"_L1, 60, 500, config.speechStartMs);
    readWhole(endpointing, "speechEndSilenceMs"_L1, 400, 1500, config.speechEndSilenceMs);
    readWhole(endpointing, "minSpeechMs"_L1, 300, 2500, config.minSpeechMs);
    readWhole(endpointing, "noiseFloorAdaptMs"_L1, 0, 2000, config.noiseFloorAdaptMs);
    readFloat(endpointing, "energyRatio"_L1, 1.5f, 8.0f, config.energyRatio);
    readFloat(endpointing, "minSpeechRms"_L1, 0.002f, 0.1f, config.minSpeechRms);

    // Replaces the library that loadSherpaConfig() had settled on before the file was read.
    readPath(json, "library"_L1, root, config.library);

    const QJsonObject kws = json.value("kws"_L1).toObject();
    readPath(kws, "encoder"_L1, root, config.kws.encoder);
    readPath(kws, "decoder"_L1, root, config.kws.decoder);
    readPath(kws, "joiner"_L1, root, config.kws.joiner);
    readPath(kws, "tokens"_L1, root, config.kws.tokens);
    readPath(kws, "keywordsFile"_L1, root, config.kws.keywordsFile);
    readText(kws, "modelingUnit"_L1, config.kws.modelingUnit);
    readPath(kws, "bpeVocab"_L1, root, config.kws.bpeVocab);
    readWhole(kws, "maxActivePaths"_L1, 1, 16, config.kws.maxActivePaths);
    readWhole(kws, "numTrailingBlanks"_L1, 0, 8, config.kws.numTrailingBlanks);
    readFloat(kws, "score"_L1, 0.1f, 10.0f, config.kws.score);
    readFloat(kws, "threshold"_L1, 0.01f, 1.0f, config.kws.threshold);

    const QJsonObject asr = json.value("asr"_L1).toObject();
    // Replaces the type that was inferred from the files found. Without this key the inferred type
    // stays; a word that is not recognised turns into "sensevoice".
    readText(asr, "type"_L1, config.asr.type);
    config.asr.type = normalizeAsrType(config.asr.type);
    readPath(asr, "model"_L1, root, config.asr.model);
    readPath(asr, "encoder"_L1, root, config.asr.encoder);
    readPath(asr, "decoder"_L1, root, config.asr.decoder);
    readPath(asr, "joiner"_L1, root, config.asr.joiner);
    readPath(asr, "tokens"_L1, root, config.asr.tokens);
    readText(asr, "modelType"_L1, config.asr.modelType);
    readText(asr, "modelingUnit"_L1, config.asr.modelingUnit);
    readPath(asr, "bpeVocab"_L1, root, config.asr.bpeVocab);
    readText(asr, "language"_L1, config.asr.language);
    readBool(asr, "useItn"_L1, config.asr.useItn);
}

// --- environment values: blank changes nothing, a bad value is ignored, never clamped.

void envWhole(const char* name, int low, int high, int& field)
{
    const std::optional<qint32> value = JsonRead::parseInt32Text(environmentText(name));
    // value is empty when the text is not a whole number. The limits are inclusive: with 1 to 4,
    // "4" is taken and "5" leaves the field alone.
    if (value && *value >= low && *value <= high)
        field = *value;
}

void envFloat(const char* name, float low, float high, float& field)
{
    const std::optional<double> value = JsonRead::parseDecimalText(environmentText(name));
    if (value && inFloatRange(*value, low, high))
        field = float(*value);
}

void envBool(const char* name, bool& field)
{
    const QString text = environmentText(name).toLower();
    if (text.isEmpty())
        return;
    // Other non-blank text sets the field to false, so "off", "0" and an unknown word all switch
    // the option off.
    field = text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes")
        || text == QLatin1String("on");
}

void envPath(const char* name, const QString& rootDir, QString& field)
{
    const QString text = environmentText(name);
    // A blank variable cannot clear a path that an earlier layer set.
    if (!text.isEmpty())
        field = resolveSherpaPath(rootDir, text);
}

// Returns the text unchecked; callers that expect one of a few words normalise the result
// themselves.
QString envOr(const char* name, const QString& current)
{
    const QString text = environmentText(name);
    return text.isEmpty() ? current : text;
}

void applyEnvironment(SherpaOnnxConfig& config)
{
    const QString& root = config.rootDir;
    // Trimming and lower-casing apply to the value kept from "config.json" too, so "CPU" from
    // either source becomes "cpu".
    config.provider = envOr("NORVALY_SHERPA_ONNX_PROVIDER", config.provider).trimmed().toLower();
    if (config.provider.isEmpty())
        config.provider = QStringLiteral("cpu");
    // The ranges from here to the kws threshold repeat those in applyConfigFile(). Change both
    // places together, or a value would be accepted from one source and refused from the other.
    envWhole("NORVALY_SHERPA_ONNX_THREADS", 1, 4, config.numThreads);
    envWhole("NORVALY_SHERPA_ONNX_COMMAND_MS", 1500, 8000, config.commandDurationMs);
    envWhole("NORVALY_SHERPA_ONNX_FAR_FIELD_COMMAND_MS", 2500, 10000, config.farFieldCommandDurationMs);
    envWhole("NORVALY_SHERPA_ONNX_MIN_COMMAND_MS", 200, 2000, config.minCommandDurationMs);
    // An unknown word in the variable gives "cloud" even when "config.json" asked for "local",
    // because the text replaces the current value before it is normalised.
    config.commandRecognition
        = normalizeCommandRecognition(envOr("NORVALY_SHERPA_ONNX_COMMAND_RECOGNITION", config.commandRecognition));
    envBool("NORVALY_SHERPA_ONNX_ENDPOINTING", config.endpointingEnabled);
    envWhole("NORVALY_SHERPA_ONNX_ENDPOINT_WARMUP_MS", 0, 1000, config.warmupMs);
    envWhole("NORVALY_SHERPA_ONNX_ENDPOINT_SPEECH_START_MS", 60, 500, config.speechStartMs);
    envWhole("NORVALY_SHERPA_ONNX_ENDPOINT_SPEECH_END_SILENCE_MS", 400, 1500, config.speechEndSilenceMs);
    envWhole("NORVALY_SHERPA_ONNX_ENDPOINT_MIN_SPEECH_MS", 300, 2500, config.minSpeechMs);
    envWhole("NORVALY_SHERPA_ONNX_ENDPOINT_NOISE_FLOOR_ADAPT_MS", 0, 2000, config.noiseFloorAdaptMs);
    envFloat("NORVALY_SHERPA_ONNX_ENDPOINT_ENERGY_RATIO", 1.5f, 8.0f, config.energyRatio);
    envFloat("NORVALY_SHERPA_ONNX_ENDPOINT_MIN_SPEECH_RMS", 0.002f, 0.1f, config.minSpeechRms);
    envFloat("NORVALY_SHERPA_ONNX_KWS_SCORE", 0.1f, 10.0f, config.kws.score);
    envFloat("NORVALY_SHERPA_ONNX_KWS_THRESHOLD", 0.01f, 1.0f, config.kws.threshold);
    // Works the same way: a word that is not recognised replaces the configured type with
    // "sensevoice".
    config.asr.type = normalizeAsrType(envOr("NORVALY_SHERPA_ONNX_ASR_TYPE", config.asr.type));
    config.asr.language = envOr("NORVALY_SHERPA_ONNX_ASR_LANGUAGE", config.asr.language);
    envBool("NORVALY_SHERPA_ONNX_ASR_USE_ITN", config.asr.useItn);
    envPath("NORVALY_SHERPA_ONNX_KWS_ENCODER", root, config.kws.encoder);
    envPath("NORVALY_SHERPA_ONNX_KWS_DECODER", root, config.kws.decoder);
    envPath("NORVALY_SHERPA_ONNX_KWS_JOINER", root, config.kws.joiner);
    envPath("NORVALY_SHERPA_ONNX_KWS_TOKENS", root, config.kws.tokens);
    envPath("NORVALY_SHERPA_ONNX_KWS_KEYWORDS", root, config.kws.keywordsFile);
    envPath("NORVALY_SHERPA_ONNX_KWS_BPE_VOCAB", root, config.kws.bpeVocab);
    envPath("NORVALY_SHERPA_ONNX_ASR_MODEL", root, config.asr.model);
    envPath("NORVALY_SHERPA_ONNX_ASR_ENCODER", root, config.asr.encoder);
    envPath("NORVALY_SHERPA_ONNX_ASR_DECODER", root, config.asr.decoder);
    envPath("NORVALY_SHERPA_ONNX_ASR_JOINER", root, config.asr.joiner);
    envPath("NORVALY_SHERPA_ONNX_ASR_TOKENS", root, config.asr.tokens);
    envPath("NORVALY_SHERPA_ONNX_ASR_BPE_VOCAB", root, config.asr.bpeVocab);
}

// Assigns each of these paths outright, and an empty one where nothing matches. It therefore has
// to run before the layers that may set the same paths.
void discoverModels(SherpaOnnxConfig& config, const QString& kwsDir, const QString& asrDir)
{
    auto find = [](const QString& dir, std::initializer_list<const char*> patterns) {
        QStringList list;
        for (const char* pattern : patterns)
            list.append(QString::fromLatin1(pattern));
        return findFirstMatchingFile(dir, list);
    };
    // The order of patterns is the order of preference. With "encoder-a.onnx" and
    // "encoder-z.int8.onnx" present, the int8 file is taken although its name sorts later. The
    // second pattern serves folders without an int8 file.
    config.kws.encoder = find(kwsDir, { "encoder*.int8.onnx", "encoder*.onnx" });
    config.kws.decoder = find(kwsDir, { "decoder*.onnx" });
    config.kws.joiner = find(kwsDir, { "joiner*.int8.onnx", "joiner*.onnx" });
    config.kws.tokens = find(kwsDir, { "tokens.txt" });
    // The exact name comes first, so another file with "keywords" in its name cannot displace
    // "keywords.txt".
    config.kws.keywordsFile = find(kwsDir, { "keywords.txt", "*keywords*.txt" });
    // The plain model names are tried before the "sense" patterns, which pick up files that kept a
    // longer name.
    config.asr.model = find(asrDir, { "model.int8.onnx", "model.onnx", "*sense*int8*.onnx", "*sense*.onnx" });
    config.asr.encoder = find(asrDir, { "encoder*.int8.onnx", "encoder*.onnx" });
    config.asr.decoder = find(asrDir, { "decoder*.onnx" });
    config.asr.joiner = find(asrDir, { "joiner*.int8.onnx", "joiner*.onnx" });
    config.asr.tokens = find(asrDir, { "tokens.txt" });
}

// The label alone means that no path is known; the label with a path means that a path is set but
// no file is there.
void addMissing(QStringList& missing, const QString& label, const QString& path)
{
    if (path.isEmpty())
        missing.append(label);
    else if (!QFileInfo(path).isFile())
        missing.append(QStringLiteral("%1(%2)").arg(label, path));
}

} // namespace

SherpaOnnxConfig defaultSherpaConfig()
{
    return SherpaOnnxConfig();
}

// Blank stays empty instead of becoming the root folder, so "not set" remains recognisable. With
// root "/opt/voice", "kws/../asr/model.onnx" gives "/opt/voice/asr/model.onnx", and an absolute
// path is just cleaned.
QString resolveSherpaPath(const QString& rootDir, const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (QDir::isRelativePath(trimmed))
        return joinPath(rootDir, trimmed);
    return QDir::cleanPath(trimmed);
}

// Works through the patterns in turn and, within the first one that matches, takes the first name
// in sorted order. An empty or missing folder gives an empty path.
QString findFirstMatchingFile(const QString& dir, const QStringList& patterns)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return {};
    const QDir folder(dir);
    for (const QString& pattern : patterns) {
        // Name patterns match case-sensitively here, as file names do.
        const QStringList names
            = folder.entryList({ pattern }, QDir::Files | QDir::Readable | QDir::CaseSensitive, QDir::Name);
        if (!names.isEmpty())
            return QDir::cleanPath(folder.absoluteFilePath(names.first()));
    }
    return {};
}

// Tests the few files that mark a usable root. The recognizer's models are not part of the test;
// checkSherpaResources() names them when a recognizer is required.
bool isCompleteSherpaRoot(const QString& dir)
{
    if (dir.trimmed().isEmpty())
        return false;
    if (!isExistingFile(joinPath(dir, QStringLiteral("config.json"))) || !isExistingFile(cApiLibraryOfRoot(dir)))
        return false;
    for (const QString& name : { QStringLiteral("kws/tokens.txt"), QStringLiteral("kws/keywords.txt") }) {
        if (!isExistingFile(joinPath(dir, name)))
            return false;
    }
    return true;
}

QString findSherpaRoot(const QString& applicationDir)
{
    // A relative folder is taken against the working directory, as a path typed in a shell
    // is, and made absolute here so that every path derived from it is absolute too.
    const QString configured = environmentText("NORVALY_SHERPA_ONNX_DIR");
    // Returned without the completeness test, so a wrong setting shows up as files missing from
    // this folder and not as a quiet switch to another root.
    if (!configured.isEmpty())
        return QDir::cleanPath(QDir::current().absoluteFilePath(configured));

    // The environment variable exists on Windows; the fallback serves systems that do not set it.
    QString programData = environmentText("ProgramData");
    if (programData.isEmpty())
        programData = QStringLiteral("/var/lib");
    const QString machineCandidate
        = joinPath(programData, QStringLiteral("NorvalyCashierPro/OfflineVoice/sherpa-onnx"));

    QStringList candidates { machineCandidate };
    QString localData = environmentText("LOCALAPPDATA");
    if (localData.isEmpty())
        localData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!localData.isEmpty())
        candidates.append(joinPath(localData, QStringLiteral("NorvalyCashierPro/sherpa-onnx-runtime")));
    // A non-ASCII application path is never searched: the runtime could not load models from it.
    const QString applicationCandidate = joinPath(applicationDir, QStringLiteral("sherpa-onnx"));
    if (isAsciiPath(applicationCandidate))
        candidates.append(applicationCandidate);

    // The list order is the priority: the machine-wide folder, then the user's data folder, then
    // the one beside the program. An incomplete folder is passed over in favour of a complete one
    // further down.
    for (const QString& candidate : candidates) {
        if (isCompleteSherpaRoot(candidate))
            return candidate;
    }
    // With no complete root the machine-wide folder is still returned, so the paths built from it,
    // and any message about them, point to a definite place.
    return machineCandidate;
}

// The order of steps matters: the root, then the folders and the library, then the files found,
// then "config.json" and finally applyEnvironment(). Missing files do not stop the loading; their
// paths stay empty or point to nothing until checkSherpaResources() is asked.
SherpaOnnxConfig loadSherpaConfig(const QString& applicationDir)
{
    SherpaOnnxConfig config = defaultSherpaConfig();
    config.rootDir = findSherpaRoot(applicationDir);

    const QString configVariable = environmentText("NORVALY_SHERPA_ONNX_CONFIG");
    // The default file lies in the root. A path from the variable is only cleaned, so a relative
    // one counts from the working directory.
    config.configFile = configVariable.isEmpty() ? joinPath(config.rootDir, QStringLiteral("config.json"))
                                                 : cleanedPath(configVariable);

    const QString kwsVariable = environmentText("NORVALY_SHERPA_ONNX_KWS_DIR");
    const QString asrVariable = environmentText("NORVALY_SHERPA_ONNX_ASR_DIR");
    // A relative folder from the variable lies under the root, and so does the default "kws"; the
    // recognizer's folder below follows the same rule.
    const QString kwsDir
        = resolveSherpaPath(config.rootDir, kwsVariable.isEmpty() ? QStringLiteral("kws") : kwsVariable);
    const QString asrDir
        = resolveSherpaPath(config.rootDir, asrVariable.isEmpty() ? QStringLiteral("asr") : asrVariable);

    const QString libraryVariable = environmentText("NORVALY_SHERPA_ONNX_LIBRARY");
    config.library = libraryVariable.isEmpty() ? cApiLibraryOfRoot(config.rootDir) : cleanedPath(libraryVariable);
    const QString besideProgram = joinPath(applicationDir, SherpaOnnxFileNames::cApiLibrary);
    // The copy beside the program is used only when the library chosen above is not a file. The
    // blank test matters because joinPath() would turn an empty folder into a path at the file
    // system root.
    if (!isExistingFile(config.library) && !applicationDir.trimmed().isEmpty() && isExistingFile(besideProgram))
        config.library = besideProgram;

    discoverModels(config, kwsDir, asrDir);
    // "transducer" is inferred only when an encoder was found and a single-file model was not. If
    // both or neither were found, the type is "sensevoice".
    config.asr.type = (!config.asr.model.isEmpty() || config.asr.encoder.isEmpty()) ? QStringLiteral("sensevoice")
                                                                                    : QStringLiteral("transducer");

    const QJsonObject json = readConfigFile(config.configFile);
    if (!json.isEmpty())
        applyConfigFile(config, json);
    // Runs after the file, so the variables read in there win over "config.json".
    applyEnvironment(config);
    return config;
}

// Collects everything that is missing before answering, so one message covers the whole list. The
// library is checked in any case, the two groups of models only on request.
QString checkSherpaResources(const SherpaOnnxConfig& config, bool requireKeywordSpotting, bool requireRecognizer)
{
    QStringList missing;
    addMissing(missing, QStringLiteral("sherpa-onnx C API运行库"), config.library);
    if (requireKeywordSpotting) {
        addMissing(missing, QStringLiteral("KWS encoder"), config.kws.encoder);
        addMissing(missing, QStringLiteral("KWS decoder"), config.kws.decoder);
        addMissing(missing, QStringLiteral("KWS joiner"), config.kws.joiner);
        addMissing(missing, QStringLiteral("KWS tokens"), config.kws.tokens);
        addMissing(missing, QStringLiteral("KWS keywords"), config.kws.keywordsFile);
        // This file is optional: an empty path is fine, but a path that was set must lead to a
        // file.
        if (!config.kws.bpeVocab.isEmpty())
            addMissing(missing, QStringLiteral("KWS bpe_vocab"), config.kws.bpeVocab);
    }
    if (requireRecognizer) {
        // Normalised again because config may come from a caller that did not use
        // loadSherpaConfig(); "zipformer" is then checked as a transducer.
        const QString type = normalizeAsrType(config.asr.type);
        if (type == QLatin1String("transducer")) {
            addMissing(missing, QStringLiteral("ASR encoder"), config.asr.encoder);
            addMissing(missing, QStringLiteral("ASR decoder"), config.asr.decoder);
            addMissing(missing, QStringLiteral("ASR joiner"), config.asr.joiner);
        } else if (type == QLatin1String("paraformer")) {
            addMissing(missing, QStringLiteral("ASR paraformer model"), config.asr.model);
        } else {
            addMissing(missing, QStringLiteral("ASR model"), config.asr.model);
        }
        // The token table is needed for all three model types, so it stands outside the branches.
        addMissing(missing, QStringLiteral("ASR tokens"), config.asr.tokens);
        if (!config.asr.bpeVocab.isEmpty())
            addMissing(missing, QStringLiteral("ASR bpe_vocab"), config.asr.bpeVocab);
    }
    // An empty answer means that nothing required is missing.
    if (missing.isEmpty())
        return {};
    return QStringLiteral("sherpa-onnx资源不完整：") + missing.join(QStringLiteral("，"));
}

// Reduces the setting to two words, so later code can compare plainly: " Sherpa " becomes "local",
// while blank or unknown text becomes "cloud".
QString normalizeCommandRecognition(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("local") || word == QLatin1String("offline") || word == QLatin1String("sherpa")
        || word == QLatin1String("sherpa-onnx"))
        return QStringLiteral("local");
    return QStringLiteral("cloud");
}

// Maps the accepted spellings to the three types that checkSherpaResources() tells apart. Blank
// and unknown words fall through to "sensevoice", the same type loadSherpaConfig() infers when it
// finds no model.
QString normalizeAsrType(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("transducer") || word == QLatin1String("zipformer")
        || word == QLatin1String("streaming-transducer"))
        return QStringLiteral("transducer");
    if (word == QLatin1String("paraformer"))
        return QStringLiteral("paraformer");
    return QStringLiteral("sensevoice");
}
