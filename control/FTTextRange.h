#pragma once

// A stretch of the control's flat character index, as the input methods address the document:
// every paragraph's characters and one character for each paragraph end but the last's.
struct FTTextRange {
    int location = 0;
    int length = 0;

    int endLocation() const { return location + length; }
    bool operator==(const FTTextRange&) const = default;
};
