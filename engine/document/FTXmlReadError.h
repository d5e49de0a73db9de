#pragma once

#include <stdexcept>
#include <string>

// Raised by the document's XML readers when a text is not an engine XML document they can read
// (not well-formed, no "root" element, a paragraph-style section without a style). The readers
// raise it before they change anything, so the caller's document is as it was.
class FTXmlReadError : public std::runtime_error {
public:
    explicit FTXmlReadError(const std::string& what) : std::runtime_error(what) {}
};
