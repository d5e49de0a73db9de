#pragma once

#include <QString>
#include <QStringView>

// The phonetic code of the spelling checker, shared by the program and the build tool that makes the shipped
// word lists, so that the codes stored in the lists are the codes the checker computes for a typed word.
// It depends on Qt Core only.
namespace spellingModule {

// The letters A to Z of `text`, in either case, turned into capitals; everything else (accented letters,
// digits, apostrophes) is dropped.
QString cleanString(QStringView text);

// The word's first letter followed by one digit per sound group of the following letters: B P 1, F V 2,
// C K S 3, G J 4, Q X Z 5, D T 6, L 7, M N 8, R 9; vowels and H W Y (group 0) are dropped, and a run of
// letters with one digit gives it once. A group-0 letter between two letters of one digit lets the digit
// appear twice, and the first letter's own digit is not compared with the next one. No length limit, no
// padding; the empty text when `text` holds no letter A to Z.
QString soundexRedefined(QStringView text);

} // namespace spellingModule
