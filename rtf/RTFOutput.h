#pragma once

#include <QByteArray>
#include <QStringView>
#include <QtGlobal>

#include <cstring>

// The bytes of an RTF document as the writer appends them. Everything the writer produces is 7-bit ASCII,
// so the document is written as bytes from the start rather than as text converted at the end; a long
// document grows in place, and the bytes are handed over without a copy.
class RTFOutput {
public:
    // Room for `count` more bytes; the place to write them, which `advance` then takes.
    char* room(qsizetype count) {
        if (used + count > capacity)
            grow(count);
        return data + used;
    }
    void advance(char* end) { used = end - data; }

    void append(char c) { *room(1) = c, ++used; }
    void append(const char* bytes, qsizetype size) {
        std::memcpy(room(size), bytes, static_cast<size_t>(size));
        used += size;
    }
    template <qsizetype N> void append(const char (&ascii)[N]) { append(ascii, N - 1); }
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    // Text the writer made itself, all of it ASCII (a picture group), a byte for each character.
    void appendAscii(QStringView text);
    // A number in decimal digits.
    void appendNumber(qint64 value);

    qsizetype size() const { return used; }
    char at(qsizetype index) const { return data[index]; }
    // Puts a byte in before the one at `index`, moving what follows.
    void insert(qsizetype index, char c);

    // The bytes written, which the output gives up.
    QByteArray take();

private:
    void grow(qsizetype count);

    QByteArray buffer;
    char* data = nullptr;
    qsizetype used = 0;
    qsizetype capacity = 0;
};
