#pragma once

#include <QString>
#include <QVariant>

#include <atomic>


class FTControlServices;
class FTDocument;

namespace pugi {
class xml_node;
} // namespace pugi

// The value a host may attach to an engine object. Hosts seldom attach one, while every paragraph,
// item, tab stop and page has the slot: the slot takes no room in its object, and the values that
// are set live in one table beside the objects, keyed by the slot's address. A slot gives its entry
// up when its object goes, so an object made later at the same address starts without a value.
// While no value is set anywhere, making, copying and destroying an object never reaches the table.
class FTHostTag {
public:
    FTHostTag() = default;
    FTHostTag(const FTHostTag& other) {
        if (anyHeld())
            assign(other.value());
    }
    FTHostTag& operator=(const FTHostTag& other) {
        if (this != &other && anyHeld())
            assign(other.value());
        return *this;
    }
    // The moved-from slot is left without a value.
    FTHostTag(FTHostTag&& other) noexcept {
        if (anyHeld())
            takeFrom(other);
    }
    FTHostTag& operator=(FTHostTag&& other) noexcept {
        if (this != &other && anyHeld())
            takeFrom(other);
        return *this;
    }
    ~FTHostTag() {
        if (anyHeld())
            forget();
    }

    // An invalid value clears the tag.
    FTHostTag& operator=(const QVariant& v) {
        if (v.isValid() || anyHeld())
            assign(v);
        return *this;
    }
    QVariant value() const { return anyHeld() ? lookUp() : QVariant(); }
    bool isValid() const { return anyHeld() && lookUp().isValid(); }
    QString toString() const { return value().toString(); }

    friend bool operator==(const FTHostTag& a, const FTHostTag& b) { return a.value() == b.value(); }
    friend bool operator==(const FTHostTag& a, const QVariant& b) { return a.value() == b; }

    // How many slots hold a value now, for checks.
    static int heldCount() { return held.load(std::memory_order_relaxed); }

private:
    static bool anyHeld() { return held.load(std::memory_order_relaxed) != 0; }
    void assign(const QVariant& v);
    void takeFrom(FTHostTag& other) noexcept;
    void forget() noexcept;
    QVariant lookUp() const;

    // The number of entries in the table; the table itself is FTBase.cpp's.
    static inline std::atomic<int> held{0};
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
    [[no_unique_address]] FTHostTag tag;

protected:
    // Objects that exist apart from any control (a paragraph style taken from a paragraph).
    FTBase() = default;
};
