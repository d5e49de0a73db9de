# Shipped files go to Resources/ beside bin/. The Markdown converter comes from Debian's
# markdown package and is placed there under the name the preview looks for.
file(GLOB_RECURSE resource_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/*")
set(resource_outputs)
foreach(file IN LISTS resource_files)
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/resources" "${file}")
    set(out "${QUORVEL_RESOURCES_DIR}/${rel}")
    add_custom_command(OUTPUT "${out}" COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "${out}"
        DEPENDS "${file}" VERBATIM)
    list(APPEND resource_outputs "${out}")
endforeach()

set(markdown_source "/usr/bin/markdown")
if(EXISTS "${markdown_source}")
    add_custom_command(OUTPUT "${QUORVEL_RESOURCES_DIR}/markdown.pl"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${markdown_source}" "${QUORVEL_RESOURCES_DIR}/markdown.pl"
        DEPENDS "${markdown_source}" VERBATIM)
    list(APPEND resource_outputs "${QUORVEL_RESOURCES_DIR}/markdown.pl")
endif()

add_custom_target(quorvel_resources ALL DEPENDS ${resource_outputs})
add_dependencies(quorvelauthor quorvel_resources)
include(${CMAKE_SOURCE_DIR}/cmake/QuorvelSpellingLists.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/QuorvelGeneratedResources.cmake)
