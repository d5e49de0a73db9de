#pragma once

#include <stdexcept>
#include <string>

// The two failures the engine raises where a needed object is missing or an index is outside a list.
// Callers that expect them catch them; an uncaught one reaches the application's handler, which
// reports it and lets the program go on.
class FTNilObjectError : public std::logic_error {
public:
    explicit FTNilObjectError(const std::string& what) : std::logic_error(what) {}
};

class FTOutOfRangeError : public std::out_of_range {
public:
    explicit FTOutOfRangeError(const std::string& what) : std::out_of_range(what) {}
};
