#pragma once

// Helpers for the randomized history tests, which compare whole documents after undoing and redoing.

#include "engine/undo/FTCUndoManager.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>

// The undoable records on the undo stack: only its top can be an empty typing record.
inline int undoDepth(const FTCUndoManager& manager) {
    int depth = manager.getUndoStackSize();
    if (const UndoItemInterface* top = manager.peekUndo(0); top && !top->isUndoable())
        --depth;
    return depth;
}

// Where two documents' XML part: the paragraphs from the first that differs, side by side.
inline std::string xmlDifference(const QString& actual, const QString& expected) {
    static const QRegularExpression paragraph(QStringLiteral("<FTParagraph[ >]"));
    const QStringList a = actual.split(paragraph);
    const QStringList e = expected.split(paragraph);
    for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i) {
        if (a.value(i) != e.value(i))
            return QStringLiteral("paragraph %1 of %2 (expected %3):\n  is        %4\n  should be %5")
                .arg(i - 1)
                .arg(a.size() - 1)
                .arg(e.size() - 1)
                .arg(a.value(i), e.value(i))
                .toStdString();
    }
    return {};
}
