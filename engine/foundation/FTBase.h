#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class FTControlServices;
class FTDocument;

namespace pugi {
class xml_node;
} // namespace pugi

// The value a host may attach to an engine object. Hosts seldom attach one, and every paragraph,
// item and line carries the slot, so the value lives in a block of its own, made when one is set.
class FTHostTag {
public:
    FTHostTag() = default;
    FTHostTag(const FTHostTag& other) { *this = other; }
    FTHostTag& operator=(const FTHostTag& other) {
        if (this != &other)
            *this = other.value();
        return *this;
    }
    FTHostTag(FTHostTag&&) noexcept = default;
    FTHostTag& operator=(FTHostTag&&) noexcept = default;
    ~FTHostTag() = default;

    // An invalid value clears the tag.
    FTHostTag& operator=(const QVariant& v) {
        if (!v.isValid())
            held.reset();
        else if (held)
            *held = v;
        else
            held = std::make_unique<QVariant>(v);
        return *this;
    }
    QVariant value() const { return held ? *held : QVariant(); }
    bool isValid() const { return held != nullptr; }
    QString toString() const { return held ? held->toString() : QString(); }

    friend bool operator==(const FTHostTag& a, const FTHostTag& b) { return a.value() == b.value(); }
    friend bool operator==(const FTHostTag& a, const QVariant& b) { return a.value() == b; }

private:
    std::unique_ptr<QVariant> held;
};

// Root of the engine objects that belong to one editing control: it knows the control (through the
// control services) and the control's document, and carries a value the host may attach.
// The two links are non-owning: the control owns the document, and the document owns what hangs
// below it.
class FTBase {
public:
    // Binds the object to the control and takes the control's current document (none while the
    // control holds no document yet). A missing control raises FTNilObjectError.
    explicit FTBase(FTControlServices* control);
    // Binds the object to the control and the given document without asking the control; the
    // document's own members are made this way while the document is being built.
    FTBase(FTControlServices* control, FTDocument* document);
    virtual ~FTBase();

    FTBase(const FTBase&) = default;
    FTBase& operator=(const FTBase&) = default;

    // Consistency check hook for the classes that have something to check.
    virtual void audit() {}

    // Copies this object's tag into the target; the target keeps its own document and control.
    virtual void copy(FTBase& target) const;

    // Moves the object to another control and that control's current document. A missing control
    // leaves the object without one and raises FTNilObjectError.
    virtual void setParent(FTControlServices* control);

    // Writes the host's tag data for this object as the "tg" attribute (Base64 of the UTF-8 text
    // the control's XmlEncodeTag answers); writes nothing when the answer is empty.
    virtual void getXMLTagData(pugi::xml_node element) const;

    FTDocument* doc = nullptr;
    FTControlServices* parentControl = nullptr;
    FTHostTag tag;

protected:
    // Objects that exist apart from any control (a paragraph style taken from a paragraph).
    FTBase() = default;
};
