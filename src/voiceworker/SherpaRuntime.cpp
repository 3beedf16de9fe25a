/*
 * Turns a loaded speech library into two services: keyword spotting on a running audio stream and
 * one-shot recognition of a finished recording. The order of calls matters: loadSherpaLibrary()
 * fills the function table, setConfig() supplies the settings, and the two create methods then
 * build native handles that spotKeyword() and recognizeOffline() use. Strings cross into the C API
 * as UTF-8 pointers kept by hold(), and results are copied into QString before the native result
 * is destroyed. Failures come back as false or empty text with a message in the optional error
 * string, which is left untouched on success.
 */
#include "SherpaRuntime.h"

#include "NativeLibraryTrust.h"
#include "SherpaOnnxFileNames.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <type_traits>

namespace {

// An empty path has to stay empty so that hold() passes it on as null, meaning "not set". A
// relative path is resolved against the process's current directory.
QString absolutePath(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

// Copies the text, so the caller may destroy the native result right afterwards. Null and
// whitespace-only text both come back empty.
QString textFromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

// The stream goes before the spotter it was created from. The null checks cover a start that
// stopped halfway, for example a spotter whose stream could not be created. The strings in m_texts
// are members, so they outlive these calls.
SherpaRuntime::~SherpaRuntime()
{
    if (m_keywordStream && m_functions.destroyOnlineStream)
        m_functions.destroyOnlineStream(m_keywordStream);
    if (m_spotter && m_functions.destroyKeywordSpotter)
        m_functions.destroyKeywordSpotter(m_spotter);
    if (m_recognizer && m_functions.destroyOfflineRecognizer)
        m_functions.destroyOfflineRecognizer(m_recognizer);
    // The libraries stay loaded: the runtime's own threads may still be winding down.
}

// The check comes before load() because loading already runs the library's own initialization
// code. The caller owns the QLibrary, and its file name stays unset when the file is missing or
// refused.
bool SherpaRuntime::loadDependencyLibrary(const QString& filePath, QLibrary& library, QString* error)
{
    if (!QFileInfo::exists(filePath))
        return true;
    const QString prefix = QStringLiteral("无法加载sherpa-onnx依赖库：");
    const QString problem = nativeLibraryTrustProblem(filePath);
    if (!problem.isEmpty()) {
        setError(error, prefix + problem);
        return false;
    }
    library.setFileName(filePath);
    if (!library.load()) {
        setError(error, prefix + library.errorString());
        return false;
    }
    return true;
}

bool SherpaRuntime::loadSherpaLibrary(const QString& libraryPath, QString* error)
{
    // The dependencies are looked up beside the C API library, not on the system search path. They
    // are loaded ahead of it because the dynamic loader can then satisfy its dependency with a
    // copy already in the process.
    const QDir folder = QFileInfo(libraryPath).absoluteDir();
    if (!loadDependencyLibrary(folder.filePath(SherpaOnnxFileNames::providersSharedLibrary), m_providersLibrary, error))
        return false;
    if (!loadDependencyLibrary(folder.filePath(SherpaOnnxFileNames::onnxRuntimeLibrary), m_onnxRuntimeLibrary, error))
        return false;

    const QString prefix = QStringLiteral("无法加载sherpa-onnx运行库：");
    const QString problem = nativeLibraryTrustProblem(libraryPath);
    if (!problem.isEmpty()) {
        setError(error, prefix + problem);
        return false;
    }
    m_cApiLibrary.setFileName(libraryPath);
    if (!m_cApiLibrary.load()) {
        setError(error, prefix + m_cApiLibrary.errorString());
        return false;
    }
    // A library can load and still lack a needed function, so success is reported only after the
    // lookup.
    if (!resolveFunctions()) {
        setError(error, QStringLiteral("sherpa-onnx运行库缺少必要C API符号"));
        return false;
    }
    return true;
}

bool SherpaRuntime::resolveFunctions()
{
    bool complete = true;
    // The slot's own type drives the cast, so a name must be paired with the slot of the matching
    // signature; the compiler cannot check this. Once one lookup gives null, complete stays false,
    // yet the later slots are still filled.
    const auto resolve = [this, &complete](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(m_cApiLibrary.resolve(name));
        complete = complete && slot;
    };
    Functions& f = m_functions;
    resolve(f.createKeywordSpotter, "SherpaOnnxCreateKeywordSpotter");
    resolve(f.destroyKeywordSpotter, "SherpaOnnxDestroyKeywordSpotter");
    resolve(f.createKeywordStream, "SherpaOnnxCreateKeywordStream");
    resolve(f.isKeywordStreamReady, "SherpaOnnxIsKeywordStreamReady");
    resolve(f.decodeKeywordStream, "SherpaOnnxDecodeKeywordStream");
    resolve(f.resetKeywordStream, "SherpaOnnxResetKeywordStream");
    resolve(f.getKeywordResult, "SherpaOnnxGetKeywordResult");
    resolve(f.destroyKeywordResult, "SherpaOnnxDestroyKeywordResult");
    resolve(f.destroyOnlineStream, "SherpaOnnxDestroyOnlineStream");
    resolve(f.onlineStreamAcceptWaveform, "SherpaOnnxOnlineStreamAcceptWaveform");
    resolve(f.createOfflineRecognizer, "SherpaOnnxCreateOfflineRecognizer");
    resolve(f.destroyOfflineRecognizer, "SherpaOnnxDestroyOfflineRecognizer");
    resolve(f.createOfflineStream, "SherpaOnnxCreateOfflineStream");
    resolve(f.destroyOfflineStream, "SherpaOnnxDestroyOfflineStream");
    resolve(f.acceptWaveformOffline, "SherpaOnnxAcceptWaveformOffline");
    resolve(f.decodeOfflineStream, "SherpaOnnxDecodeOfflineStream");
    resolve(f.getOfflineStreamResult, "SherpaOnnxGetOfflineStreamResult");
    resolve(f.destroyOfflineRecognizerResult, "SherpaOnnxDestroyOfflineRecognizerResult");
    // Taken before the version lookup, so a library without that function is still accepted.
    const bool required = complete;
    resolve(f.getVersionStr, "SherpaOnnxGetVersionStr");
    return required;
}

// The pointer stays valid when m_texts grows: reallocation moves the QByteArray objects, but not
// the heap bytes they refer to. Entries must not be edited or removed while the runtime may still
// read them.
const char* SherpaRuntime::hold(const QString& text)
{
    if (text.isEmpty())
        return nullptr;
    m_texts.push_back(text.toUtf8());
    return m_texts.back().constData();
}

bool SherpaRuntime::createKeywordSpotter(QString* error)
{
    const QString spotterFailed = QStringLiteral("KWS唤醒模型初始化失败");
    if (!m_functions.createKeywordSpotter) {
        setError(error, spotterFailed);
        return false;
    }
    const SherpaOnnxKwsConfig& kws = m_config.kws;
    SherpaOnnxKeywordSpotterConfig config;
    // Fields not assigned below reach the runtime as zero or null instead of stack garbage.
    std::memset(&config, 0, sizeof config);
    config.feat_config.sample_rate = 16000;
    config.feat_config.feature_dim = 80;
    config.model_config.transducer.encoder = hold(absolutePath(kws.encoder));
    config.model_config.transducer.decoder = hold(absolutePath(kws.decoder));
    config.model_config.transducer.joiner = hold(absolutePath(kws.joiner));
    config.model_config.tokens = hold(absolutePath(kws.tokens));
    config.model_config.num_threads = m_config.numThreads;
    config.model_config.provider = hold(m_config.provider);
    config.model_config.modeling_unit = hold(kws.modelingUnit);
    config.model_config.bpe_vocab = hold(absolutePath(kws.bpeVocab));
    config.max_active_paths = kws.maxActivePaths;
    config.num_trailing_blanks = kws.numTrailingBlanks;
    config.keywords_score = kws.score;
    config.keywords_threshold = kws.threshold;
    config.keywords_file = hold(absolutePath(kws.keywordsFile));

    // The runtime throws on a damaged model file instead of returning none; an
    // exception must end the start with its message, not abort the process.
    try {
        m_spotter = m_functions.createKeywordSpotter(&config);
    } catch (...) {
        m_spotter = nullptr;
    }
    // A null return and an exception end in the same failure path.
    if (!m_spotter) {
        setError(error, spotterFailed);
        return false;
    }
    try {
        m_keywordStream = m_functions.createKeywordStream(m_spotter);
    } catch (...) {
        m_keywordStream = nullptr;
    }
    // The spotter is kept here, but hasKeywordSpotter() stays false because it needs both handles;
    // the destructor releases the spotter.
    if (!m_keywordStream) {
        setError(error, QStringLiteral("KWS唤醒流创建失败"));
        return false;
    }
    return true;
}

bool SherpaRuntime::createOfflineRecognizer(QString* error)
{
    const QString failed = QStringLiteral("ASR短句识别模型初始化失败");
    if (!m_functions.createOfflineRecognizer) {
        setError(error, failed);
        return false;
    }
    const SherpaOnnxAsrConfig& asr = m_config.asr;
    SherpaOnnxOfflineRecognizerConfig config;
    std::memset(&config, 0, sizeof config);
    config.feat_config.sample_rate = 16000;
    config.feat_config.feature_dim = 80;
    SherpaOnnxOfflineModelConfig& model = config.model_config;
    model.tokens = hold(absolutePath(asr.tokens));
    model.num_threads = m_config.numThreads;
    model.provider = hold(m_config.provider);
    model.model_type = hold(asr.modelType);
    model.modeling_unit = hold(asr.modelingUnit);
    model.bpe_vocab = hold(absolutePath(asr.bpeVocab));
    config.decoding_method = hold(QStringLiteral("greedy_search"));

    // Only one model family is filled in and the others stay null. " Paraformer " becomes
    // "paraformer" and takes the second branch, while an empty or unknown type falls through to
    // the SenseVoice fields.
    const QString type = asr.type.trimmed().toLower();
    if (type == QLatin1String("transducer")) {
        model.transducer.encoder = hold(absolutePath(asr.encoder));
        model.transducer.decoder = hold(absolutePath(asr.decoder));
        model.transducer.joiner = hold(absolutePath(asr.joiner));
    } else if (type == QLatin1String("paraformer")) {
        model.paraformer.model = hold(absolutePath(asr.model));
    } else {
        model.sense_voice.model = hold(absolutePath(asr.model));
        model.sense_voice.language = hold(asr.language);
        model.sense_voice.use_itn = asr.useItn ? 1 : 0;
    }

    try {
        m_recognizer = m_functions.createOfflineRecognizer(&config);
    } catch (...) {
        m_recognizer = nullptr;
    }
    if (!m_recognizer) {
        setError(error, failed);
        return false;
    }
    return true;
}

// The stream keeps its state between calls, so a keyword may span several chunks; chunks must
// arrive in order.
QString SherpaRuntime::spotKeyword(const float* samples, int count, int sampleRate)
{
    if (!hasKeywordSpotter())
        return {};
    const Functions& f = m_functions;
    f.onlineStreamAcceptWaveform(m_keywordStream, sampleRate, samples, count);
    // Too little audio for a decoding step is no error: the samples stay buffered in the stream
    // and count towards the next call.
    if (!f.isKeywordStreamReady(m_spotter, m_keywordStream))
        return {};
    // One chunk can hold enough audio for several steps, so decoding repeats until the stream has
    // no more ready.
    while (f.isKeywordStreamReady(m_spotter, m_keywordStream))
        f.decodeKeywordStream(m_spotter, m_keywordStream);
    QString keyword;
    if (const SherpaOnnxKeywordResult* result = f.getKeywordResult(m_spotter, m_keywordStream)) {
        keyword = textFromUtf8(result->keyword);
        f.destroyKeywordResult(result);
    }
    // Without the reset, the decoder would keep the finished match and could report the same
    // utterance again on a later chunk.
    if (!keyword.isEmpty())
        f.resetKeywordStream(m_spotter, m_keywordStream);
    return keyword;
}

// A fresh stream per call keeps one recording from influencing the next. Empty text without an
// error can also mean that nothing was recognized, so callers tell failure by the error string and
// should pass it in empty.
QString SherpaRuntime::recognizeOffline(const std::vector<float>& samples, int sampleRate, QString* error)
{
    if (!m_recognizer) {
        setError(error, QStringLiteral("ASR识别器未初始化"));
        return {};
    }
    if (samples.empty())
        return {};
    const Functions& f = m_functions;
    const SherpaOnnxOfflineStream* stream = nullptr;
    try {
        stream = f.createOfflineStream(m_recognizer);
    } catch (...) {
        stream = nullptr;
    }
    if (!stream) {
        setError(error, QStringLiteral("ASR识别流创建失败"));
        return {};
    }
    // The whole recording is handed over at once, before the single decode; its sample count must
    // fit in 32 bits.
    f.acceptWaveformOffline(stream, sampleRate, samples.data(), static_cast<int32_t>(samples.size()));
    f.decodeOfflineStream(m_recognizer, stream);
    QString text;
    if (const SherpaOnnxOfflineRecognizerResult* result = f.getOfflineStreamResult(stream)) {
        text = textFromUtf8(result->text);
        f.destroyOfflineRecognizerResult(result);
    }
    f.destroyOfflineStream(stream);
    return text;
}

// Empty until a library is loaded, and also when the library lacks the optional version function.
QString SherpaRuntime::versionText() const
{
    if (!m_functions.getVersionStr)
        return {};
    const char* version = m_functions.getVersionStr();
    return version ? QString::fromUtf8(version) : QString();
}
