#pragma once

#include <QMimeData>
#include <QStringList>

// Clipboard data that counts the questions asked of it.
class CountingMimeData : public QMimeData {
public:
    bool hasFormat(const QString& mimeType) const override {
        ++asked;
        return QMimeData::hasFormat(mimeType);
    }
    QStringList formats() const override {
        ++asked;
        return QMimeData::formats();
    }
    mutable int asked = 0;
};
