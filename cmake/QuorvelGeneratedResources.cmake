# Shipped files made at build time: the licence page of the Markdown converter, the three pictures and the
# markup style guide. They go to Resources/ with the copied ones.
set(generated_resources)

set(markdown_copyright "/usr/share/doc/markdown/copyright")
if(EXISTS "${markdown_copyright}")
    add_custom_command(OUTPUT "${QUORVEL_RESOURCES_DIR}/markdown_license.html"
        COMMAND ${CMAKE_COMMAND} -DINPUT=${markdown_copyright}
            -DOUTPUT=${QUORVEL_RESOURCES_DIR}/markdown_license.html
            -P "${CMAKE_SOURCE_DIR}/cmake/QuorvelLicensePage.cmake"
        DEPENDS "${markdown_copyright}" "${CMAKE_SOURCE_DIR}/cmake/QuorvelLicensePage.cmake" VERBATIM)
    list(APPEND generated_resources "${QUORVEL_RESOURCES_DIR}/markdown_license.html")
endif()

# The generator draws with Qt and converts with the program's own converter; it needs no display. In a
# sanitizer build it is instrumented too, and Qt's one-time allocations must not fail the build.
add_executable(quorvel_resourcegen tools/resourcegen/ResourceGenerator.cpp tools/resourcegen/Artwork.cpp
    tools/resourcegen/Artwork.h)
target_link_libraries(quorvel_resourcegen PRIVATE quorvel_app_core Qt6::Gui)
target_include_directories(quorvel_resourcegen PRIVATE ${CMAKE_SOURCE_DIR})
# Beside bin/, so that it finds the resources folder as the program does.
set_target_properties(quorvel_resourcegen PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
set(generator_run ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
    $<TARGET_FILE:quorvel_resourcegen>)

set(pictures "${QUORVEL_RESOURCES_DIR}/devira zedo512.png"
    "${QUORVEL_RESOURCES_DIR}/quorvel-logo-trans-large.png"
    "${QUORVEL_RESOURCES_DIR}/quorvel-author-logo.png")
add_custom_command(OUTPUT ${pictures}
    COMMAND ${generator_run} pictures "${QUORVEL_RESOURCES_DIR}"
    DEPENDS quorvel_resourcegen VERBATIM)
list(APPEND generated_resources ${pictures})

# The guide goes through the very scripts the preview uses, so it needs them in place first.
set(converter_scripts ${resource_outputs})
list(FILTER converter_scripts INCLUDE REGEX "\\.pl$")
set(guide_source "${CMAKE_SOURCE_DIR}/tools/resourcegen/quorvelmarkupguide.md")
add_custom_command(OUTPUT "${QUORVEL_RESOURCES_DIR}/quorvelmarkupguide.pdf"
    COMMAND ${generator_run} guide "${guide_source}" "${QUORVEL_RESOURCES_DIR}/quorvelmarkupguide.pdf"
    DEPENDS quorvel_resourcegen "${guide_source}" ${converter_scripts} VERBATIM)
list(APPEND generated_resources "${QUORVEL_RESOURCES_DIR}/quorvelmarkupguide.pdf")

add_custom_target(quorvel_generated_resources ALL DEPENDS ${generated_resources})
add_dependencies(quorvel_resources quorvel_generated_resources)
