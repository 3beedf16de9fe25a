# Run at build time (cmake -P): puts the sherpa-onnx C API library and its ONNX Runtime,
# as scripts/setup.sh unpacked them into PACKAGE, beside the voice worker in DEST, where
# the worker finds them when no resource root holds a library, as an installed station
# keeps them. Copies left from an earlier fetch go when the package is gone.
file(MAKE_DIRECTORY "${DEST}")
foreach(name libsherpa-onnx-c-api.so libonnxruntime.so)
    if(EXISTS "${PACKAGE}/${name}")
        file(COPY_FILE "${PACKAGE}/${name}" "${DEST}/${name}" ONLY_IF_DIFFERENT)
    else()
        file(REMOVE "${DEST}/${name}")
    endif()
endforeach()
