# Some sources read Qt's private headers (QtGui/private and qpa: the text engine's shaping, the window
# system's event queue and modal blocking, the X11 helpers, the composition of a window's backing store). Qt
# changes those from one minor version to the next without notice, so a build against another Qt fails deep
# inside those sources or, worse, builds and misbehaves. They are written against, and tested with, Qt 6.4;
# engine/foundation/QtPrivateFence.h holds each of them to the same versions.

# quorvel_qt_fence(VERSION FOUND_AT UNTESTED): stops the configuration with a message naming Qt VERSION, found
# at FOUND_AT, where it is not one the program is known to work with, unless QUORVEL_UNTESTED_QT is on; it
# then warns, and sets UNTESTED to true so that the sources are built knowing it.
function(quorvel_qt_fence version found_at untested)
    set(${untested} FALSE PARENT_SCOPE)
    if(version VERSION_GREATER_EQUAL 6.4 AND version VERSION_LESS 6.5)
        return()
    endif()
    set(found "Qt ${version} was found (${found_at}), but the program reads Qt's private headers as Qt 6.4 has \
them and is known to work with Qt 6.4.x only.")
    if(NOT QUORVEL_UNTESTED_QT)
        message(FATAL_ERROR "${found} Point CMAKE_PREFIX_PATH at a Qt 6.4, or configure with \
-DQUORVEL_UNTESTED_QT=ON to try Qt ${version} at your own risk.")
    endif()
    message(WARNING "${found} Building with it anyway, as QUORVEL_UNTESTED_QT asks: the build may fail, or the \
program misbehave.")
    set(${untested} TRUE PARENT_SCOPE)
endfunction()
