// The typing style: taking it from the selection's end and finding it, with the style run it
// stands on, for a command that changes it instead of the text.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTCharacterStyle.h"
#include "engine/items/FTStyleRun.h"

void FormattedText::setSelectStyleBinding() {
    if (!doc || !doc->isSelected())
        return;
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    doc->getSelectionRange(start, end);
    if (auto run = std::dynamic_pointer_cast<FTStyleRun>(doc->getObjectAtOffset(end)))
        setStyleBinding(run);
}

void FormattedText::findInsertionReferences(std::shared_ptr<FTCharacterStyle>& style,
                                            std::shared_ptr<FTStyleRun>& run) {
    run = doc ? doc->getCurrentStyleRun() : nullptr;
    // Where the caret stands on no run the typing style starts from a new one, which stays out of
    // the paragraph: a change of the typing style changes no text, and the run that typing there
    // needs is made when the text goes in.
    if (!run)
        run = std::make_shared<FTStyleRun>(this, true);
    if (!styleBinding)
        setStyleBinding(run);
    style = styleBinding;
}
