#pragma once

#include <stdexcept>
#include <string>

// An input/output failure while a file is read or written, carrying the platform's error code
// (QFileDevice::FileError) so that a caller can tell what went wrong.
class IOFailure : public std::runtime_error {
public:
    IOFailure(int errorCode, const std::string& message) : std::runtime_error(message), code(errorCode) {}
    int errorCode() const noexcept { return code; }

private:
    int code;
};
