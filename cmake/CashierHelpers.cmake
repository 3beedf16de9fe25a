# Helpers that keep adding a module, a class or a test to one line.

# cashier_add_module(<name> SOURCES <files...> [DEPS <targets...>])
# A static library cashier_<name> with alias Cashier::<name>; headers are found
# as "<name>/File.h" from src/, or as "File.h" inside the module.
function(cashier_add_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    set(target cashier_${name})
    add_library(${target} STATIC ${ARG_SOURCES})
    add_library(Cashier::${name} ALIAS ${target})
    target_include_directories(${target} PUBLIC
        "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
    target_link_libraries(${target} PUBLIC Qt6::Core ${ARG_DEPS})
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# add_cashier_test(<module> <Class> [SOURCES <extra files...>] [LIBS <targets...>]
#                  [TIMEOUT <s>] [LABELS <labels...>] [ENV <VAR=value...>] [XVFB])
# Builds tst_<Class>.cpp into tst_<module>_<Class> and registers it as CTest
# "<module>_<Class>" with the offscreen platform.
function(add_cashier_test module cls)
    cmake_parse_arguments(ARG "XVFB" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    set(target tst_${module}_${cls})
    add_executable(${target} tst_${cls}.cpp ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE Qt6::Test cashier_test_support ${ARG_LIBS})
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(cmd $<TARGET_FILE:${target}>)
    if(ARG_XVFB)
        set(cmd xvfb-run -a -s "-screen 0 1280x800x24" ${cmd})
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
endfunction()

# add_cashier_qml_test(<name> DIR <folder with tst_*.qml>)
# One Qt Quick Test runner per folder, CTest name "qml_<name>".
function(add_cashier_qml_test name)
    cmake_parse_arguments(ARG "" "DIR;TIMEOUT" "" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 180)
    endif()
    add_test(NAME qml_${name}
        COMMAND $<TARGET_FILE:cashier_qml_test_runner> -input "${ARG_DIR}")
    set_tests_properties(qml_${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "qml"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_QUICK_CONTROLS_STYLE=Basic")
endfunction()
