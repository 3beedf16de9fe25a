# Helpers that keep adding a module, a class or a test to one line.

# Precompiled Qt headers. Parsing them was most of every unit's compile time. GCC takes a
# precompiled header only where each macro it saw is defined the same way, so one header is
# built per set of such macros and shared with REUSE_FROM; the units still include what they
# use, so a build without these headers (CMAKE_DISABLE_PRECOMPILE_HEADERS=ON) keeps working.
set(CASHIER_MODULE_PCH_HEADERS
    <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList>
    <QLoggingCategory> <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest> <QObject> <QPointer>
    <QString> <QStringList> <QTimer> <QUrl> <QUrlQuery> <QVariant> <functional> <memory>)
set(CASHIER_TEST_PCH_HEADERS ${CASHIER_MODULE_PCH_HEADERS}
    <QCoreApplication> <QDir> <QFile> <QProcess> <QRegularExpression> <QSettings> <QSignalSpy>
    <QTemporaryDir> <QTest>)

# Test units: line tables (backtraces, sanitizer reports) and light optimisation. Full variable
# info and -O2 of test bodies that run once were most of what was left of their compile time
# after the headers; the program and its modules keep the build type's flags.
# QtTest defines each test's folders for QFINDTESTDATA, which no test here uses; without them one
# precompiled header serves the tests of every folder.
# A check build (CASHIER_CHECK_BUILD) compiles them without optimisation at all.
if(CASHIER_CHECK_BUILD)
    set(_cashier_test_optimisation -O0)
else()
    set(_cashier_test_optimisation -Og)
endif()
set(CASHIER_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo>:${_cashier_test_optimisation} -g1>
    -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)

# Modules and the QML module are built in batches of units: with the headers precompiled, what
# was left of a small unit was mostly loading them again.
option(CASHIER_UNITY_BUILD "Compile the modules' sources in batches (unity build)" ON)
function(cashier_use_unity_build target)
    if(CASHIER_UNITY_BUILD)
        cmake_parse_arguments(ARG "" "BATCH_SIZE" "" ${ARGN})
        if(NOT ARG_BATCH_SIZE)
            set(ARG_BATCH_SIZE 8)
        endif()
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARG_BATCH_SIZE})
    endif()
endfunction()

# A target of one empty unit whose only product is a precompiled header for others to reuse.
function(_cashier_pch_host target)
    cmake_parse_arguments(ARG "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
    set(source "${PROJECT_BINARY_DIR}/generated/pch_host.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// Compiled only to build a precompiled header.\n")
    add_library(${target} OBJECT "${source}")
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    target_compile_options(${target} PRIVATE ${ARG_OPTIONS})
    target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
endfunction()

# Every module defines at least the Core and Network macros, the only ones its headers read.
function(cashier_use_module_pch target)
    if(NOT TARGET cashier_module_pch)
        _cashier_pch_host(cashier_module_pch HEADERS ${CASHIER_MODULE_PCH_HEADERS} LIBS Qt6::Core Qt6::Network)
    endif()
    target_precompile_headers(${target} REUSE_FROM cashier_module_pch)
endfunction()

# Every test links Qt Test and the support library, whose macros are all the test headers read.
function(cashier_use_test_pch target)
    if(NOT TARGET cashier_test_pch)
        _cashier_pch_host(cashier_test_pch HEADERS ${CASHIER_TEST_PCH_HEADERS} LIBS Qt6::Test cashier_test_support
            OPTIONS ${CASHIER_TEST_COMPILE_OPTIONS})
    endif()
    target_precompile_headers(${target} REUSE_FROM cashier_test_pch)
endfunction()

# A program the tests start or drive (a station with its day driven inside it, a helper process):
# test code, compiled as the tests are, on their precompiled header. What it runs of the station
# comes from the modules, built with the build type's flags.
function(cashier_test_program target)
    # The tests' header was made with the support library's definitions, which it needs too.
    target_link_libraries(${target} PRIVATE Qt6::Test cashier_test_support)
    target_compile_options(${target} PRIVATE ${CASHIER_TEST_COMPILE_OPTIONS})
    cashier_use_test_pch(${target})
    # Its own moc unit is empty (the program includes its .moc): loading the header would cost more.
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties("${binary_dir}/${target}_autogen/mocs_compilation.cpp"
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# cashier_add_module(<name> SOURCES <files...> [DEPS <targets...>] [SEPARATE_UNITS <files...>])
# A static library cashier_<name> with alias Cashier::<name>; headers are found
# as "<name>/File.h" from src/, or as "File.h" inside the module. SEPARATE_UNITS are
# compiled on their own, outside the batches: file-local names of theirs that another
# file of the module uses too.
function(cashier_add_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SEPARATE_UNITS" ${ARGN})
    set(target cashier_${name})
    add_library(${target} STATIC ${ARG_SOURCES})
    add_library(Cashier::${name} ALIAS ${target})
    target_include_directories(${target} PUBLIC
        "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
    target_link_libraries(${target} PUBLIC Qt6::Core ${ARG_DEPS})
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    cashier_use_module_pch(${target})
    cashier_use_unity_build(${target})
    if(ARG_SEPARATE_UNITS)
        set_source_files_properties(${ARG_SEPARATE_UNITS} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
endfunction()

# The tests of one folder are one program, tst_<module>, whose units are compiled in batches:
# each unit paid about three seconds for the templates its Qt headers instantiate, whatever the
# test's own size. The program runs the test class named by its first argument; a test built on its
# own (STANDALONE, or every test when batches are off) keeps its own program tst_<module>_<Class>.
# A check build is built once and thrown away: larger batches load the headers fewer times.
if(CASHIER_CHECK_BUILD)
    set(_cashier_test_batch_size 16)
else()
    set(_cashier_test_batch_size 8)
endif()
set(CASHIER_TEST_BATCH_SIZE ${_cashier_test_batch_size} CACHE STRING "Test files compiled together in one unit")

function(_cashier_test_batch_program target)
    if(NOT TARGET cashier_batched_test_main)
        add_library(cashier_batched_test_main OBJECT "${PROJECT_SOURCE_DIR}/tests/support/BatchedTestMain.cpp")
        target_link_libraries(cashier_batched_test_main PRIVATE Qt6::Core)
        set_target_properties(cashier_batched_test_main PROPERTIES AUTOMOC OFF)
    endif()
    add_executable(${target})
    target_link_libraries(${target} PRIVATE Qt6::Test cashier_test_support cashier_batched_test_main)
    target_compile_options(${target} PRIVATE -Wall -Wextra ${CASHIER_TEST_COMPILE_OPTIONS})
    cashier_use_test_pch(${target})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CASHIER_TEST_BATCH_SIZE}
        UNITY_BUILD_CODE_BEFORE_INCLUDE "#include \"BatchedTestMain.h\"")
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp"
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Every test's bound: only a hang reaches it, however busy the machine. A test that waits on
# something waits on the thing itself, with a bound of its own inside this one.
set(CASHIER_TEST_TIMEOUT 300)

# A Debug build under the sanitizers runs a test several times slower, and the leak check at its
# exit adds seconds more: every bound set in a test folder grows with it, so that there too only a
# hang reaches it. Called by the helpers below; it scales the folder's tests once, at its end.
function(_cashier_scale_folder_timeouts)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} TIMEOUT timeout)
        if(timeout)
            math(EXPR timeout "${timeout} * 3")
            set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
        endif()
    endforeach()
endfunction()

function(_cashier_sanitizer_timeouts)
    get_property(scheduled DIRECTORY PROPERTY CASHIER_TIMEOUTS_SCALED)
    if(CASHIER_SANITIZE AND NOT scheduled)
        set_property(DIRECTORY PROPERTY CASHIER_TIMEOUTS_SCALED ON)
        cmake_language(DEFER CALL _cashier_scale_folder_timeouts)
    endif()
endfunction()

# cashier_test_target(<var> <module> <Class>): the program that holds a test, for dependencies,
# definitions and resources.
function(cashier_test_target var module cls)
    if(TARGET tst_${module}_${cls})
        set(${var} tst_${module}_${cls} PARENT_SCOPE)
    else()
        set(${var} tst_${module} PARENT_SCOPE)
    endif()
endfunction()

# add_cashier_test(<module> <Class> [SOURCES <extra files...>] [LIBS <targets...>] [STANDALONE]
#                  [TIMEOUT <s>] [LABELS <labels...>] [ENV <VAR=value...>] [XVFB] [XVFB_SCREEN <WxHxD>]
#                  [REAL_SHERPA])
# Adds tst_<Class>.cpp to the folder's test program and registers it as CTest "<module>_<Class>"
# with the offscreen platform. XVFB: on an X server of 1280x800x24, or of XVFB_SCREEN.
# REAL_SHERPA: the test loads the shipped sherpa-onnx library.
function(add_cashier_test module cls)
    cmake_parse_arguments(ARG "XVFB;STANDALONE;REAL_SHERPA" "TIMEOUT;XVFB_SCREEN" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    if(ARG_XVFB_SCREEN)
        set(ARG_XVFB ON)
    else()
        set(ARG_XVFB_SCREEN 1280x800x24)
    endif()
    if(CASHIER_UNITY_BUILD AND NOT ARG_STANDALONE)
        set(target tst_${module})
        if(NOT TARGET ${target})
            _cashier_test_batch_program(${target})
        endif()
        get_target_property(sources ${target} SOURCES)
        if(NOT sources)
            set(sources "")
        endif()
        set(added tst_${cls}.cpp)
        foreach(source IN LISTS ARG_SOURCES)
            if(NOT source IN_LIST sources)
                list(APPEND added ${source})
            endif()
        endforeach()
        target_sources(${target} PRIVATE ${added})
        target_link_libraries(${target} PRIVATE ${ARG_LIBS})
        set(cmd $<TARGET_FILE:${target}> tst_${cls})
    else()
        # A program of one test, built as a batch of one: the batches' main runs it, with other
        # threads' lines kept off QtTest's handler.
        set(target tst_${module}_${cls})
        _cashier_test_batch_program(${target})
        target_sources(${target} PRIVATE tst_${cls}.cpp ${ARG_SOURCES})
        target_link_libraries(${target} PRIVATE ${ARG_LIBS})
        set(cmd $<TARGET_FILE:${target}> tst_${cls})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT ${CASHIER_TEST_TIMEOUT})
    endif()
    _cashier_sanitizer_timeouts()
    if(ARG_XVFB)
        set(cmd xvfb-run -a -s "-screen 0 ${ARG_XVFB_SCREEN}" ${cmd})
    endif()
    add_test(NAME ${module}_${cls} COMMAND ${cmd})
    set(env "QT_QPA_PLATFORM=offscreen" "QT_QUICK_BACKEND=software"
            "CASHIER_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "CASHIER_BINARY_DIR=${PROJECT_BINARY_DIR}" ${ARG_ENV})
    if(ARG_XVFB)
        list(REMOVE_ITEM env "QT_QPA_PLATFORM=offscreen")
        list(APPEND env "QT_QPA_PLATFORM=xcb")
    endif()
    set_tests_properties(${module}_${cls} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT} LABELS "${module};${ARG_LABELS}" ENVIRONMENT "${env}")
    if(ARG_REAL_SHERPA AND CASHIER_SANITIZE)
        # The library's own blocks are left out of the leak check for these tests alone, so that a
        # result of it that a caller elsewhere drops is still reported. Named last, this file wins over
        # the suite's (LeakSanitizer reads one); it holds the suite's entries too.
        set_property(TEST ${module}_${cls} APPEND PROPERTY ENVIRONMENT_MODIFICATION
            "LSAN_OPTIONS=string_append::suppressions=${CASHIER_LSAN_REAL_SHERPA_SUPPRESSIONS}")
    endif()
endfunction()

# add_cashier_qml_test(<name> DIR <folder with tst_*.qml>)
# One Qt Quick Test runner per folder, CTest name "qml_<name>".
function(add_cashier_qml_test name)
    cmake_parse_arguments(ARG "" "DIR;TIMEOUT" "" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT ${CASHIER_TEST_TIMEOUT})
    endif()
    _cashier_sanitizer_timeouts()
    add_test(NAME qml_${name}
        COMMAND $<TARGET_FILE:cashier_qml_test_runner> -input "${ARG_DIR}")
    set_tests_properties(qml_${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "qml"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_QUICK_CONTROLS_STYLE=Basic")
endfunction()

# moc of the tests', benches' and fuzz programs' files. Given the include paths, moc reads Qt's
# headers again for every file it runs on, which was most of those folders' automoc time; their
# classes take no macro from a header, so the output is the same without the paths. A target whose
# moc does need them (a test runner whose class comes from Qt Quick Test's macro) sets
# CASHIER_MOC_NEEDS_INCLUDES.
function(cashier_moc_without_include_paths)
    get_target_property(moc Qt6::moc IMPORTED_LOCATION_NONE)
    if(NOT moc)
        get_target_property(moc Qt6::moc IMPORTED_LOCATION_RELEASE)
    endif()
    set(wrapper "${PROJECT_BINARY_DIR}/generated/moc-without-include-paths")
    file(CONFIGURE OUTPUT "${wrapper}" CONTENT [=[#!/bin/sh
# moc without the -I options AUTOMOC passes (cmake/CashierHelpers.cmake says why).
n=$#
while [ "$n" -gt 0 ]; do
    arg=$1
    shift
    n=$((n - 1))
    case $arg in
        -I*) ;;
        *) set -- "$@" "$arg" ;;
    esac
done
exec "@moc@" "$@"
]=] @ONLY)
    file(CHMOD "${wrapper}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
    # A folder a configuration leaves out (tests and benches with CASHIER_BUILD_TESTS=OFF) has no targets.
    get_property(added DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" PROPERTY SUBDIRECTORIES)
    foreach(dir IN LISTS ARGN)
        get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        if(dir IN_LIST added)
            _cashier_moc_without_include_paths_in("${dir}" "${wrapper}")
        endif()
    endforeach()
endfunction()

function(_cashier_moc_without_include_paths_in dir wrapper)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(automoc ${target} AUTOMOC)
        get_target_property(needs_includes ${target} CASHIER_MOC_NEEDS_INCLUDES)
        if(automoc AND NOT needs_includes)
            set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${wrapper}")
        endif()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        _cashier_moc_without_include_paths_in("${subdir}" "${wrapper}")
    endforeach()
endfunction()
