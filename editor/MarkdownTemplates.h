#pragma once

#include <QString>

// The texts the Insert menu writes: the article templates of the magazine's outline, by their index in the
// Templates submenu, and the figure and inline-graphic references. Lines are separated by carriage returns,
// which the editor turns into paragraph ends.
namespace MarkdownTemplates {

// The template of that index (0 Feature Head, 1 Column Head, 2 At a Glance Block, 4 Sidebar, 5 Code Listing,
// 6 Sample File); empty for any other index.
QString templateText(int index);

// Whether the template of that index may only open a document.
bool belongsAtDocumentStart(int index);

QString figureGraphic();
QString inlineGraphic();

} // namespace MarkdownTemplates
