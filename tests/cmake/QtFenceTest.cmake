# The fences around Qt's private headers at the edges of the Qt versions the program is known to work with:
# the build's (cmake/QuorvelQtFence.cmake), which stops the configuration, and the sources'
# (engine/foundation/QtPrivateFence.h), which stops a compilation. Run by ctest as
#   cmake -DSOURCE=<source folder> -DWORK=<scratch folder> -DCOMPILER=<C++ compiler>
#         -DQT_INCLUDES=<Qt Core's include folders> -P QtFenceTest.cmake
# Each case runs in a process of its own, since a fence that holds ends it.

if(DEFINED FENCE_VERSION)
    # One case of the build's fence, as the top-level CMakeLists.txt calls it.
    include("${SOURCE}/cmake/QuorvelQtFence.cmake")
    quorvel_qt_fence("${FENCE_VERSION}" "/opt/qt-${FENCE_VERSION}/lib/cmake/Qt6" untested)
    message("untested: ${untested}")
    return()
endif()

set(failures "")

# Version, QUORVEL_UNTESTED_QT, what the configuration does: stops, goes on, or goes on untested.
set(build_cases
    "6.3.2 OFF stops" "6.4.0 OFF goes" "6.4.2 OFF goes" "6.4.10 OFF goes" "6.5.0 OFF stops" "7.0.0 OFF stops"
    "6.5.0 ON untested" "6.4.2 ON goes")
foreach(case IN LISTS build_cases)
    separate_arguments(case UNIX_COMMAND "${case}")
    list(GET case 0 version)
    list(GET case 1 allowed)
    list(GET case 2 expected)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE=${SOURCE} -DFENCE_VERSION=${version}
                            -DQUORVEL_UNTESTED_QT=${allowed} -P "${CMAKE_CURRENT_LIST_FILE}"
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    # CMake wraps what it says at word boundaries.
    string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
    set(names "Qt ${version} was found (/opt/qt-${version}/lib/cmake/Qt6)")
    if(expected STREQUAL "stops")
        string(FIND "${said}" "${names}" named)
        string(FIND "${said}" "Qt 6.4.x only" known)
        string(FIND "${said}" "-DQUORVEL_UNTESTED_QT=ON" option)
        if(code EQUAL 0 OR named EQUAL -1 OR known EQUAL -1 OR option EQUAL -1)
            string(APPEND failures "Qt ${version}: the configuration did not stop naming the Qt found, the \
versions known to work and the option (exit code ${code}):\n${said}\n")
        endif()
    elseif(expected STREQUAL "untested")
        string(FIND "${said}" "${names}" named)
        string(FIND "${said}" "untested: TRUE" told)
        if(NOT code EQUAL 0 OR named EQUAL -1 OR told EQUAL -1)
            string(APPEND failures "Qt ${version} with QUORVEL_UNTESTED_QT: the configuration did not go on \
warning and building the sources as untested (exit code ${code}):\n${said}\n")
        endif()
    else()
        string(FIND "${said}" "untested: FALSE" told)
        string(FIND "${said}" "was found" warned)
        if(NOT code EQUAL 0 OR told EQUAL -1 OR NOT warned EQUAL -1)
            string(APPEND failures "Qt ${version}: the configuration did not go on quietly (exit code \
${code}):\n${said}\n")
        endif()
    endif()
endforeach()

# A source that includes the sources' fence, compiled as if Qt's headers were of the version given.
set(probe "${WORK}/QtFenceProbe.cpp")
file(WRITE "${probe}" "#include <QtCore/qglobal.h>
#undef QT_VERSION
#undef QT_VERSION_STR
#define QT_VERSION PROBED_QT_VERSION
#define QT_VERSION_STR PROBED_QT_VERSION_STR
#include \"engine/foundation/QtPrivateFence.h\"
")
set(includes "-I${SOURCE}")
foreach(folder IN LISTS QT_INCLUDES)
    list(APPEND includes "-I${folder}")
endforeach()
# Version, its number, the definitions the build adds, whether the compilation stops.
set(source_cases
    "6.3.2 0x060302 - stops" "6.4.0 0x060400 - goes" "6.4.2 0x060402 - goes" "6.4.10 0x06040a - goes"
    "6.5.0 0x060500 - stops" "7.0.0 0x070000 - stops" "6.5.0 0x060500 -DQUORVEL_UNTESTED_QT goes")
foreach(case IN LISTS source_cases)
    separate_arguments(case UNIX_COMMAND "${case}")
    list(GET case 0 version)
    list(GET case 1 number)
    list(GET case 2 definitions)
    list(GET case 3 expected)
    if(definitions STREQUAL "-")
        set(definitions "")
    endif()
    execute_process(COMMAND "${COMPILER}" -std=c++20 -fPIC -fsyntax-only ${includes} ${definitions}
                            -DPROBED_QT_VERSION=${number} "-DPROBED_QT_VERSION_STR=\"${version}\"" "${probe}"
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(said "${out}${err}")
    string(FIND "${said}" "known to work with Qt 6.4.x only, and this is Qt ${version}" told)
    if(expected STREQUAL "stops" AND (code EQUAL 0 OR told EQUAL -1))
        string(APPEND failures "Qt ${version}: a source that includes the fence compiled, or failed without \
naming the versions known to work and the Qt found (exit code ${code}):\n${said}\n")
    elseif(expected STREQUAL "goes" AND NOT code EQUAL 0)
        string(APPEND failures "Qt ${version} ${definitions}: a source that includes the fence did not compile \
(exit code ${code}):\n${said}\n")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
message("Every case held.")
