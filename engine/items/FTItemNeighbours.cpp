#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/items/FTItemDocumentServices.h"
#include "engine/items/FTObject.h"

FTItemDocumentServices::~FTItemDocumentServices() = default;

// The one place where items reach their document: the control's current document, read afresh on
// every call, so that an item follows its control to another document.
FTItemDocumentServices* FTObject::getItemDocument() const {
    return parentControl ? parentControl->getDoc() : nullptr;
}

FTItemDocumentServices& FTObject::itemDocument() const {
    FTItemDocumentServices* document = getItemDocument();
    if (!document)
        throw FTNilObjectError("item without a document");
    return *document;
}
