# The spelling checker's shipped word lists, "EnglishUS.txt" and its phonetic index "EnglishUSdx.txt", are
# made at build time from Debian's wamerican list by a small tool compiled from the checker's own phonetic
# code, so that the codes in the lists are the ones the program computes.
set(QUORVEL_WORD_LIST_SOURCE "/usr/share/dict/american-english" CACHE FILEPATH
    "Plain word list (one word per line) from which the spelling lists are made")

add_executable(quorvel_make_spelling_lists
    "${CMAKE_SOURCE_DIR}/editor/tools/MakeSpellingLists.cpp"
    "${CMAKE_SOURCE_DIR}/editor/SpellingCodes.cpp")
target_include_directories(quorvel_make_spelling_lists PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(quorvel_make_spelling_lists PRIVATE Qt6::Core)
set_target_properties(quorvel_make_spelling_lists PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")

if(EXISTS "${QUORVEL_WORD_LIST_SOURCE}")
    set(spelling_main "${QUORVEL_RESOURCES_DIR}/EnglishUS.txt")
    set(spelling_phonetic "${QUORVEL_RESOURCES_DIR}/EnglishUSdx.txt")
    add_custom_command(OUTPUT "${spelling_main}" "${spelling_phonetic}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${QUORVEL_RESOURCES_DIR}"
        COMMAND quorvel_make_spelling_lists "${QUORVEL_WORD_LIST_SOURCE}" "${spelling_main}" "${spelling_phonetic}"
        DEPENDS quorvel_make_spelling_lists "${QUORVEL_WORD_LIST_SOURCE}"
        COMMENT "Making the spelling word lists" VERBATIM)
    add_custom_target(quorvel_spelling_lists ALL DEPENDS "${spelling_main}" "${spelling_phonetic}")
    # Everything that links the spelling checker (the program, its tests and benchmarks) finds the lists built.
    add_dependencies(quorvel_app_core quorvel_spelling_lists)
else()
    message(WARNING "${QUORVEL_WORD_LIST_SOURCE} is missing (Debian package wamerican): "
        "the program will be built without its spelling word lists")
endif()
