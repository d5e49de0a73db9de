#pragma once

#include "engine/items/FTPicture.h"

#include <QTimer>

#include <memory>
#include <utility>

class FTCustom;
class QMimeData;

// The repeating timer that calls a custom object's Idle hook while the object has the focus.
class FTCustomTimer : public QTimer {
public:
    explicit FTCustomTimer(FTCustom* object);
    // Each tick.
    virtual void Event_Action();
    // True while a tick is being served: the timer is then released later, not at once.
    bool isInAction() const { return inAction; }

private:
    FTCustom* obj;
    bool inAction = false;
};

// Base of host-defined objects that stand in a paragraph like an inline picture but draw their own
// contents and react to the mouse, the keyboard, the focus, drops and idle time. A host derives
// from it, implements the hooks, and makes its objects with FTCustom::create (or createFromXML),
// which raise Open (and OpenXML) and paint the object once it is fully made. A host also
// implements clone, so that copies of paragraphs, undo snapshots and fragments keep its kind.
class FTCustom : public FTPicture {
public:
    FTCustom(FTControlServices* control, int width, int height, bool newId);
    FTCustom(FTControlServices* control, const pugi::xml_node& element, bool newId);
    ~FTCustom() override;

    // A new object of the host's kind; copyPictureInto carries the picture state over.
    std::shared_ptr<FTObject> clone() const override = 0;

    // Makes a host object and opens it: Open, then the first paint into its original picture.
    template <class T, class... Args> static std::shared_ptr<T> create(Args&&... args) {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        object->open();
        return object;
    }
    // Makes a host object from its element: OpenXML with the element, the host's tag, Open, then
    // the first paint.
    template <class T, class... Args>
    static std::shared_ptr<T> createFromXML(FTControlServices* control, const pugi::xml_node& element,
                                            bool newId, Args&&... args) {
        auto object = std::make_shared<T>(control, element, newId, std::forward<Args>(args)...);
        object->OpenXML(element);
        object->decodeXmlTag(element);
        object->open();
        return object;
    }
    void open();

    // Calls of the editing control, in display pixels.
    void callGotFocus() override;
    void callLostFocus() override;
    bool callKeyDown(const QString& key) override;
    void callMouseDown(int x, int y) override;
    bool callMouseDrag(int x, int y) override;
    void callMouseMovement(int x, int y) override;
    void callMouseUp(int x, int y) override;
    bool callMouseWheel(int x, int y, int deltaX, int deltaY) override;
    void callPaint(QPainter& g, bool printing, double scale) override;
    void callResize() override;
    void callResized() override;
    bool callSaveRTF(RTFWriter& writer) override;
    pugi::xml_node callSaveXML(pugi::xml_document& document) override;
    void resetSize() override;
    virtual void callDropObject(const QMimeData* item, int action);
    virtual void callIdle();

    // For the host.
    void updateContents();
    bool isMouseInsideControl() const { return mouseInside; }
    void convertToLocalCoordinates(int& x, int& y) const;
    bool hasIdleTimer() const { return idleTimer != nullptr; }
    int idlePeriod() const;

    // Hooks the host implements; unimplemented ones answer 0, false, none or nothing.
    virtual void DropObject(const QMimeData* item, int action) {}
    virtual int GotFocus() { return 0; }
    virtual int Idle() { return 0; }
    virtual bool KeyDown(const QString& key) { return false; }
    virtual void LostFocus() {}
    virtual void MouseDown(int x, int y) {}
    virtual bool MouseDrag(int x, int y) { return false; }
    virtual void MouseEnter() {}
    virtual void MouseExit() {}
    virtual void MouseMove(int x, int y) {}
    virtual void MouseUp(int x, int y) {}
    virtual bool MouseWheel(int x, int y, int deltaX, int deltaY) { return false; }
    virtual void Open() {}
    virtual void OpenXML(const pugi::xml_node& element) {}
    virtual void Paint(QPainter& g, bool printing, double scale) {}
    virtual void Resize(QPainter& g) {}
    virtual void Resized(QPainter& g) {}
    virtual bool SaveRTF(RTFWriter& writer) { return false; }
    virtual pugi::xml_node SaveXML(pugi::xml_document& document);

protected:
    bool isPointOnSamePage(int x, int y) const;
    bool picturePaintHandled() const override { return true; }
    void PicturePaintForeground(QPainter& g, int x, int baselineY, int lineLeft, int lineRight,
                                double spaceBefore, double spaceAfter, bool printing, double scale) override;
    // The tick count (1/60 s) that double clicks are timed with.
    virtual qint64 currentTicks() const;

private:
    // Plain local coordinates: (0, 0) at the top-left corner of the object as last drawn.
    void toPlainLocal(int& x, int& y) const;
    void paintOriginal();

    struct TimerDeleter {
        void operator()(FTCustomTimer* timer) const;
    };
    std::unique_ptr<FTCustomTimer, TimerDeleter> idleTimer;
    qint64 iLastClickTime = 0;
    bool mouseInside = false;
};
