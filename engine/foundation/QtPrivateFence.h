#pragma once

// A source that includes one of Qt's private headers (QtGui/private, qpa) includes this first. Qt changes
// those headers from one minor version to the next without notice, and the sources rely on them as Qt 6.4 has
// them: the members and layout of the text engine's and the window system's structures, what their functions
// do. The build stops against another Qt (cmake/QuorvelQtFence.cmake); this stops, with the same words, a
// build that goes round it, before it fails deep inside Qt's headers or builds and misbehaves.
#include <QtCore/qglobal.h>

#if !defined(QUORVEL_UNTESTED_QT)
static_assert(
    QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0),
    "this source reads Qt's private headers as Qt 6.4 has them and is known to work with Qt 6.4.x only, "
    "and this is Qt " QT_VERSION_STR ": build it with Qt 6.4, or configure with -DQUORVEL_UNTESTED_QT=ON "
    "to try this Qt at your own risk");
#endif
