#include "engine/document/FTParagraphWatcher.h"

FTParagraphWatcher::~FTParagraphWatcher() = default;
