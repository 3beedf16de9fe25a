#pragma once

#include <QString>
#include <memory>

class SingleInstanceLock;
class ProcessWatch;
class SpeechSynthesizer;
class SpeechEngineLibrary;

// The one place that picks the implementation of each platform layer.
namespace PlatformFactory {
std::unique_ptr<SingleInstanceLock> createSingleInstanceLock(const QString &mutexName);
std::unique_ptr<ProcessWatch> createProcessWatch();
std::unique_ptr<SpeechSynthesizer> createSpeechSynthesizer();
std::unique_ptr<SpeechEngineLibrary> createSpeechEngineLibrary();
}
