#pragma once

// Access control lists in tests, as the kernel stores them in the extended attributes
// "system.posix_acl_access" (who may do what with the file) and "system.posix_acl_default" (the list a folder
// gives what is made in it).

#include <QByteArray>
#include <QtEndian>

#include <initializer_list>
#include <tuple>

namespace AccessList {

// The kinds of entry (tags) and an entry's permissions (4 read, 2 write, 1 execute or enter).
constexpr quint16 userObject = 0x01, namedUser = 0x02, groupObject = 0x04, mask = 0x10, others = 0x20;
// The id of an entry that names no user or group.
constexpr quint32 noId = 0xFFFFFFFF;

// A list as the kernel stores it: a version, then entries of tag, permissions and id, sorted by tag and id,
// little-endian.
inline QByteArray encoded(std::initializer_list<std::tuple<quint16, quint16, quint32>> entries) {
    QByteArray list;
    const auto put = [&](auto value) {
        const auto stored = qToLittleEndian(value);
        list.append(reinterpret_cast<const char*>(&stored), sizeof stored);
    };
    put(quint32(2));
    for (const auto& [tag, permissions, id] : entries) {
        put(tag);
        put(permissions);
        put(id);
    }
    return list;
}

} // namespace AccessList
