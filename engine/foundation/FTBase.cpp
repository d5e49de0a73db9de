#include "engine/foundation/FTBase.h"

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"

#include <pugixml.hpp>

FTBase::FTBase(FTControlServices* control) : parentControl(control) {
    if (!control)
        throw FTNilObjectError("FTBase: no editing control");
    doc = control->getDoc();
}

FTBase::FTBase(FTControlServices* control, FTDocument* document) : doc(document), parentControl(control) {}

FTBase::~FTBase() = default;

void FTBase::copy(FTBase& target) const {
    target.tag = tag;
}

void FTBase::setParent(FTControlServices* control) {
    parentControl = control;
    if (!control)
        throw FTNilObjectError("FTBase::setParent: no editing control");
    doc = control->getDoc();
}

void FTBase::getXMLTagData(pugi::xml_node element) const {
    if (!parentControl)
        throw FTNilObjectError("FTBase::getXMLTagData: no editing control");
    const QString text = parentControl->callXmlEncodeTag(*this);
    if (text.isEmpty())
        return;
    if (!element)
        throw FTNilObjectError("FTBase::getXMLTagData: no element");
    const QByteArray encoded = text.toUtf8().toBase64();
    pugi::xml_attribute attribute = element.attribute("tg");
    if (!attribute)
        attribute = element.append_attribute("tg");
    attribute.set_value(encoded.constData());
}
