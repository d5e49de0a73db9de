/*
 * Defines the three interfaces' virtual destructors in one translation unit.
 */
#include "engine/foundation/FTModelServices.h"

FTParagraphServices::~FTParagraphServices() = default;
FTParagraphProxyServices::~FTParagraphProxyServices() = default;
FTDocumentServices::~FTDocumentServices() = default;
