#pragma once

#include <QtGlobal>

// Page size and page margins in twips. The defaults are a page of 8.5 x 11 inches with one-inch margins.
struct RTFDocumentAttributes {
    qint32 bottomMargin = 1440;
    qint32 leftMargin = 1440;
    qint32 pageHeight = 15840;
    qint32 pageWidth = 12240;
    qint32 rightMargin = 1440;
    qint32 topMargin = 1440;
};
