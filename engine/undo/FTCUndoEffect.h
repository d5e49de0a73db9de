#pragma once

// What a recorded edit did to the document. One that changed nothing (a drop of a file that inserts
// nothing) keeps the state its record found, so that neither it nor its undo or redo takes the text away
// from a state an owner noted.
enum class FTCUndoEffect { ChangedDocument, ChangedNothing };
