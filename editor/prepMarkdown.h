#pragma once

#include <QString>

// Rewrites a copy of an article's plain text into the Markdown that the converter understands: the article
// head of the first three lines ("Feature: ", "Column: " or "Review: " and the main title, the subtitle, the
// byline) becomes headings of levels 1 to 3, an "At a Glance" box becomes a block quote with a level-3
// heading and bold labels, and every table between a "<table>" line and a "</table>" line becomes an HTML
// table. Every line ending of the result is the platform's. Depends on nothing but its argument.
//
// The document window's preview passes it the document's plain text (paragraphs separated by carriage
// returns) and hands the result to MarkdownClass::convert.
QString prepMarkdown(const QString& text);

// How many tables one preparation converts at most; later ones stay as written.
inline constexpr int prepMarkdownTableLimit = 100;
