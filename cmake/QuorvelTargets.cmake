# quorvel_library(NAME FOLDER [EXCLUDE pattern...] [EXTRA_SOURCES_GLOB glob...] [LIBS lib...])
# A static library made of every .cpp below FOLDER, so that adding a class needs no build edit.
function(quorvel_library name folder)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;EXTRA_SOURCES_GLOB;LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    foreach(pattern IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "/${pattern}[^/]*$")
    endforeach()
    foreach(glob IN LISTS ARG_EXTRA_SOURCES_GLOB)
        file(GLOB extra CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${glob}")
        list(APPEND sources ${extra})
    endforeach()
    set(cpp_sources ${sources})
    list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
    if(cpp_sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_LIBS})
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    endif()
endfunction()

# quorvel_test(NAME FOLDER [SHARDS n] LIBS lib...): one GoogleTest executable for every .cpp below tests/FOLDER.
# Each shard is one ctest entry and one process (GoogleTest's own sharding), so a sanitizer build starts a
# handful of processes per program instead of one per case; the output still names every case. Each run finds
# its fixtures in tests/FOLDER/data through QUORVEL_TEST_DATA; a program started by hand, without it, falls back
# to the same folder through QUORVEL_DEFAULT_TEST_DATA. A sanitizer build runs each through the leak check
# (quorvel_test_launcher, tests/CMakeLists.txt).
function(quorvel_test name folder)
    cmake_parse_arguments(ARG "" "SHARDS" "LIBS" ${ARGN})
    if(NOT ARG_SHARDS)
        set(ARG_SHARDS 2)
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} quorvel_test_main GTest::gtest GTest::gmock)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${name} PRIVATE QUORVEL_DEFAULT_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/${folder}/data")
    # Eight sources to a unit share the parsing of the Qt and GoogleTest headers (see the files compiled alone
    # in tests/CMakeLists.txt). A fixture in an anonymous namespace is then no longer in the main file of its
    # unit, which GCC warns about for every test that derives from it.
    set_target_properties(${name} PROPERTIES AUTOMOC ON UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
        add_test(NAME ${name}.${shard} COMMAND ${quorvel_test_launcher} $<TARGET_FILE:${name}> --gtest_color=no)
        # The web views of the editor and dialog tests need the browser engine's sandbox off when the tests
        # run as root, as they do in containers; ctest run by hand then behaves as the test script does.
        set_tests_properties(${name}.${shard} PROPERTIES ENVIRONMENT
            "QT_QPA_PLATFORM=offscreen;QUORVEL_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/${folder}/data;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard};QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu")
    endforeach()
endfunction()
