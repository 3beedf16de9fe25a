/*
 * Turns the provider's input list into the device to record from, and into the names offered for
 * choosing one.
 */
#include "MicrophoneChoice.h"

#include "AudioInputProvider.h"

AudioInputChoice chooseAudioInput(const AudioInputProvider& provider, const QString& microphoneName)
{
    const QList<AudioInputEntry> inputs = provider.audioInputs();
    const InputDeviceChoice choice = chooseInputDevice(inputs, microphoneName, ConfiguredLoopbackInput::Refuse);
    AudioInputChoice result;
    result.index = choice.index;
    result.error = choice.error;
    if (choice.index >= 0) {
        result.description = inputs.at(choice.index).description;
        // The index counts within the list of the last audioInputs(), so no other listing may come
        // between that call and this one.
        result.device = provider.audioDevice(choice.index);
    }
    return result;
}

QStringList microphoneNames(const QList<AudioInputEntry>& inputs, const QString& configuredName)
{
    QStringList names;
    for (const AudioInputEntry& input : inputs) {
        const QString name = input.description.trimmed();
        if (name.isEmpty() || isLoopbackInputName(name) || names.contains(name))
            continue;
        names.append(name);
    }
    // A configured loopback input, skipped above, comes back here.
    if (!configuredName.isEmpty() && !names.contains(configuredName))
        names.prepend(configuredName);
    return names;
}
