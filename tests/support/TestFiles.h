#pragma once

// Helpers for tests that write and read real files.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "support/FaultInjection.h"
#include "support/FileModes.h"

#include <gtest/gtest.h>

// Writes `bytes` as the whole content of `file`, making its folder first.
inline void putBytes(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
    ASSERT_EQ(out.write(bytes), bytes.size());
}

inline QByteArray bytesOf(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return in.readAll();
}

using faults::FileSizeLimit;
