/*
 * Keeps the host tags in one table keyed by slot address, and binds engine objects to their
 * control and document. Each change to the table is made under its lock and ends by storing the
 * entry count in held, which the inline checks in the header read to skip the table while it is
 * empty.
 */
#include "engine/foundation/FTBase.h"

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"

#include <pugixml.hpp>

#include <QHash>

#include <mutex>
#include <new>

namespace {

struct HostTagTable {
    std::mutex lock;
    QHash<const FTHostTag*, QVariant> values;
};

// Objects may outlive the end of main (a static holding a document): the table is never destroyed,
// so that their slots can still give up their entries.
HostTagTable& hostTags() {
    // Placement new into static storage builds the table once, on the first call, and registers no
    // destructor for it.
    alignas(HostTagTable) static unsigned char storage[sizeof(HostTagTable)];
    static HostTagTable* table = ::new (storage) HostTagTable;
    return *table;
}

} // namespace

void FTHostTag::assign(const QVariant& v) {
    HostTagTable& table = hostTags();
    const std::lock_guard<std::mutex> guard(table.lock);
    if (v.isValid())
        table.values.insert(this, v);
    else
        table.values.remove(this);
    // Stored before the lock is released, so that the counts follow the order of the changes.
    held.store(static_cast<int>(table.values.size()), std::memory_order_relaxed);
}

void FTHostTag::takeFrom(FTHostTag& other) noexcept {
    HostTagTable& table = hostTags();
    const std::lock_guard<std::mutex> guard(table.lock);
    // An absent entry comes back as an invalid value; this slot must then lose its old value too.
    QVariant taken = table.values.take(&other);
    if (taken.isValid())
        table.values.insert(this, std::move(taken));
    else
        table.values.remove(this);
    held.store(static_cast<int>(table.values.size()), std::memory_order_relaxed);
}

void FTHostTag::forget() noexcept {
    HostTagTable& table = hostTags();
    const std::lock_guard<std::mutex> guard(table.lock);
    table.values.remove(this);
    held.store(static_cast<int>(table.values.size()), std::memory_order_relaxed);
}

QVariant FTHostTag::lookUp() const {
    HostTagTable& table = hostTags();
    const std::lock_guard<std::mutex> guard(table.lock);
    return table.values.value(this);
}

FTBase::FTBase(FTControlServices* control) : parentControl(control) {
    if (!control)
        throw FTNilObjectError("FTBase: no editing control");
    doc = control->getDoc();
}

FTBase::FTBase(FTControlServices* control, FTDocument* document) : doc(document), parentControl(control) {}

FTBase::~FTBase() = default;

void FTBase::copy(FTBase& target) const {
    // An invalid tag here clears the target's tag as well.
    target.tag = tag;
}

void FTBase::setParent(FTControlServices* control) {
    // Replaced before the check: after the exception the control is null while doc still names the
    // previous document.
    parentControl = control;
    if (!control)
        throw FTNilObjectError("FTBase::setParent: no editing control");
    doc = control->getDoc();
}

void FTBase::getXMLTagData(pugi::xml_node element) const {
    if (!parentControl)
        throw FTNilObjectError("FTBase::getXMLTagData: no editing control");
    const QString text = parentControl->callXmlEncodeTag(*this);
    // Returning here means a null element raises only when there is something to write.
    if (text.isEmpty())
        return;
    if (!element)
        throw FTNilObjectError("FTBase::getXMLTagData: no element");
    const QByteArray encoded = text.toUtf8().toBase64();
    // An existing attribute is reused, so a second write replaces the first.
    pugi::xml_attribute attribute = element.attribute("tg");
    if (!attribute)
        attribute = element.append_attribute("tg");
    attribute.set_value(encoded.constData());
}
