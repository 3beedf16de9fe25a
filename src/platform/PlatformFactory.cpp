#include "PlatformFactory.h"

#include "LinuxProcessWatch.h"
#include "LinuxSingleInstanceLock.h"
#include "EspeakSpeechSynthesizer.h"
#include "UnavailableSpeechEngineLibrary.h"

namespace PlatformFactory {

std::unique_ptr<SingleInstanceLock> createSingleInstanceLock(const QString &mutexName)
{
    return std::make_unique<LinuxSingleInstanceLock>(mutexName);
}

std::unique_ptr<ProcessWatch> createProcessWatch()
{
    return std::make_unique<LinuxProcessWatch>();
}

std::unique_ptr<SpeechSynthesizer> createSpeechSynthesizer()
{
    return std::make_unique<EspeakSpeechSynthesizer>();
}

std::unique_ptr<SpeechEngineLibrary> createSpeechEngineLibrary()
{
    return std::make_unique<UnavailableSpeechEngineLibrary>();
}

} // namespace PlatformFactory
