// libespeak-ng called directly, as its own command line does: initialise, select the voice (named
// as the station names it, by its file) and synthesise once untimed, then print the milliseconds
// from espeak_Synth to the first samples of a second call. The peer of the station's warm layer.
//   cashier_espeak_direct TEXT VOICE
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

double firstAt = 0;

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int onSamples(short* wav, int count, espeak_EVENT*)
{
    if (wav && count > 0 && firstAt == 0)
        firstAt = nowMs();
    return 0;
}

bool say(const char* text)
{
    return espeak_Synth(text, std::strlen(text) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr) == EE_OK;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    espeak_ng_InitializePath(nullptr);
    if (espeak_ng_Initialize(nullptr) != ENS_OK
        || espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK)
        return 1;
    espeak_SetSynthCallback(onSamples);
    if (espeak_SetVoiceByName(argv[2]) != EE_OK || !say(argv[1]))
        return 1;
    firstAt = 0;
    const double start = nowMs();
    if (!say(argv[1]) || firstAt == 0)
        return 1;
    std::printf("%.4f\n", firstAt - start);
    return 0;
}
