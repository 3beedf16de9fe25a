#include <dlfcn.h>

#include <cstdint>
#include <cstdio>

// Reads a wave through the sherpa-onnx C API library and drops it: the block the library hands its
// caller is the caller's to free, so the leak check at exit must name it.
namespace {

struct Wave {
    const float* samples;
    int32_t sampleRate;
    int32_t sampleCount;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: sherpa_wave_leak <libsherpa-onnx-c-api.so> <file.wav>\n");
        return 2;
    }
    // Never closed: the report names the library's frames only while it stays mapped.
    void* library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    using ReadWave = const Wave* (*)(const char*);
    const auto readWave = reinterpret_cast<ReadWave>(dlsym(library, "SherpaOnnxReadWave"));
    if (!readWave)
        return 2;
    const Wave* wave = readWave(argv[2]);
    if (!wave)
        return 3;
    std::printf("%d samples at %d Hz\n", wave->sampleCount, wave->sampleRate);
    return 0;
}
