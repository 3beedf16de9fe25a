#pragma once

#include <QLatin1StringView>

// The file names of the offline speech runtime on this platform. Every other
// file uses these constants, so a port changes names here only.
namespace SherpaOnnxFileNames {

// The sherpa-onnx C API library, in the folder below inside the resource root.
inline constexpr QLatin1StringView cApiLibrary { "libsherpa-onnx-c-api.so" };
inline constexpr QLatin1StringView libraryFolder { "bin" };
// ONNX Runtime, beside the C API library; loaded first when present.
inline constexpr QLatin1StringView providersSharedLibrary { "libonnxruntime_providers_shared.so" };
inline constexpr QLatin1StringView onnxRuntimeLibrary { "libonnxruntime.so" };
// The worker program, beside the GUI program.
inline constexpr QLatin1StringView workerProgram { "rorod_sherpa_voice_worker" };

} // namespace SherpaOnnxFileNames
