#include "rtf/RTFOutput.h"

#include <algorithm>
#include <charconv>

void RTFOutput::appendNumber(qint64 value) {
    char* const start = room(24);
    advance(std::to_chars(start, start + 24, value).ptr);
}

void RTFOutput::appendAscii(QStringView text) {
    char* d = room(text.size());
    for (const QChar c : text)
        *d++ = static_cast<char>(c.unicode());
    advance(d);
}

void RTFOutput::insert(qsizetype index, char c) {
    room(1);
    std::memmove(data + index + 1, data + index, static_cast<size_t>(used - index));
    data[index] = c;
    ++used;
}

QByteArray RTFOutput::take() {
    buffer.resize(used);
    // The bytes may be kept for long (a clipboard flavour): they should not hold the room they grew by.
    buffer.squeeze();
    data = nullptr;
    used = capacity = 0;
    return std::move(buffer);
}

void RTFOutput::grow(qsizetype count) {
    capacity = std::max({used + count, capacity + capacity / 2, qsizetype(4096)});
    buffer.resize(capacity);
    data = buffer.data();
}
