#pragma once

#include <QString>

// A text that the preferences file holds in Base64 form rather than as plain text.
class b64Class {
public:
    QString text;
};
