/*
 * Joins host-drawn objects to the editing control: the control's call functions turn display
 * positions into the object's own coordinates and run the matching hook. Paint is reached through
 * callPaint, which whitens the surface first; paintOriginal uses it to refresh the stored picture,
 * PicturePaintForeground to draw the one being shown or printed. Mouse positions rest on where the
 * object was last drawn, so they mean something only after a drawing. The idle timer is made by
 * callGotFocus when the host asks for a positive period, and released by callLostFocus.
 */
#include "engine/items/FTCustom.h"

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTItemSupport.h"

#include <pugixml.hpp>

#include <QPaintDevice>
#include <QPainter>

#include <chrono>

using namespace FTItemSupport;

// ---- the idle timer ----

FTCustomTimer::FTCustomTimer(FTCustom* object) : obj(object) {
    QObject::connect(this, &QTimer::timeout, this, [this] { Event_Action(); });
}

void FTCustomTimer::Event_Action() {
    // The flag spans the whole hook. If Idle leads to callLostFocus, TimerDeleter sees it and
    // defers the deletion, so the write after the call still lands in a live timer.
    inAction = true;
    obj->callIdle();
    inAction = false;
}

void FTCustom::TimerDeleter::operator()(FTCustomTimer* timer) const {
    // Stopping comes first because deleteLater leaves the timer alive until the event loop takes
    // over again, and a tick before then would reach an object that has already let it go.
    timer->stop();
    // The Idle hook may take the focus away while its own tick is being served.
    if (timer->isInAction())
        timer->deleteLater();
    else
        delete timer;
}

// ---- construction ----

FTCustom::FTCustom(FTControlServices* control, int width, int height, bool newId)
    : FTPicture(control, newPicture(width, height), newId, false) {}

FTCustom::FTCustom(FTControlServices* control, const pugi::xml_node& element, bool newId)
    : FTPicture(control, element, newId, false) {}

FTCustom::~FTCustom() = default;

// Runs after construction, since virtual calls from a base constructor would not reach the host's
// Open and Paint.
void FTCustom::open() {
    Open();
    paintOriginal();
}

void FTCustom::paintOriginal() {
    {
        QPainter p(&originalPictureForPainting());
        callPaint(p, false, 1.0);
    }
    // The saved pixels are those of the original picture: what it now shows must be saved.
    markForUpdate();
}

void FTCustom::updateContents() {
    paintOriginal();
    control().update(true, true);
}

void FTCustom::resetSize() {
    FTPicture::resetSize();
    paintOriginal();
}

// ---- coordinates ----

void FTCustom::toPlainLocal(int& x, int& y) const {
    // lastDrawnY marks the object's bottom edge, hence the added height: with a height of 40 and
    // lastDrawnY 100, a press at y 70 becomes 10.
    x = x - lastDrawnX;
    y = y - lastDrawnY + getPictureHeight();
}

void FTCustom::convertToLocalCoordinates(int& x, int& y) const {
    FTControlServices& c = control();
    const double s = c.getScale();
    int page = 0;
    int lastX = lastDrawnX;
    int lastY = lastDrawnY;
    c.convertDisplayToPageCoordinates(x, y, page, x, y);
    if (!c.isPageViewMode()) {
        // Outside page view the drawn position needs the same conversion as the point before the
        // two can be subtracted; below scale 1 it is scaled first, so 300 at scale 0.5 is
        // converted as 150.
        if (s < 1)
            c.convertDisplayToPageCoordinates(truncated(lastX * s), truncated(lastY * s), page, lastX, lastY);
        else
            c.convertDisplayToPageCoordinates(lastX, lastY, page, lastX, lastY);
    }
    x = x - lastX;
    y = y - lastY + getPictureHeight();
}

bool FTCustom::isPointOnSamePage(int x, int y) const {
    FTControlServices& c = control();
    if (!c.isPageViewMode())
        return true;
    int page = 0, pageX = 0, pageY = 0;
    c.convertDisplayToPageCoordinates(x, y, page, pageX, pageY);
    return page == lastDrawnPage;
}

qint64 FTCustom::currentTicks() const {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Multiplying before dividing keeps short spans: 50 ms give 3 ticks, while dividing first
    // would give 0. The steady clock is unaffected by changes of the system time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() * 60 / 1000;
}

// ---- mouse, keys, focus, drops ----

void FTCustom::callMouseDown(int x, int y) {
    int lx = x, ly = y;
    toPlainLocal(lx, ly);
    MouseDown(lx, ly);
    const qint64 now = currentTicks();
    // A double click leaves the stored time alone, so the interval runs from the first press: with
    // 30 ticks, presses at 100, 115 and 128 give two double clicks, and one at 140 starts anew.
    if (now - iLastClickTime < FTUtilities::getDoubleClickTime())
        control().CallObjectDoubleClick(this);
    else
        iLastClickTime = now;
}

bool FTCustom::callMouseDrag(int x, int y) {
    // Movement is served first, so MouseEnter, MouseExit and MouseMove come before MouseDrag.
    callMouseMovement(x, y);
    int lx = x, ly = y;
    toPlainLocal(lx, ly);
    return MouseDrag(lx, ly);
}

void FTCustom::callMouseUp(int x, int y) {
    toPlainLocal(x, y);
    MouseUp(x, y);
}

bool FTCustom::callMouseWheel(int x, int y, int deltaX, int deltaY) {
    toPlainLocal(x, y);
    return MouseWheel(x, y, deltaX, deltaY);
}

void FTCustom::callMouseMovement(int x, int y) {
    if (!isPointOnSamePage(x, y))
        return;
    convertToLocalCoordinates(x, y);
    const QImage& shown = getPicture();
    // Both edges count as inside: for a width of 50, x may be 0 to 50.
    const bool inside = 0 <= x && x <= shown.width() && 0 <= y && y <= shown.height();
    if (inside && !mouseInside) {
        mouseInside = true;
        MouseEnter();
    } else if (!inside && mouseInside) {
        mouseInside = false;
        MouseExit();
    }
    MouseMove(x, y);
}

bool FTCustom::callKeyDown(const QString& key) {
    return KeyDown(key);
}

void FTCustom::callGotFocus() {
    const int period = GotFocus();
    if (period > 0) {
        idleTimer.reset(new FTCustomTimer(this));
        idleTimer->setInterval(period);
        idleTimer->setSingleShot(false);
        idleTimer->start();
    }
}

void FTCustom::callIdle() {
    const int period = Idle();
    // Idle may itself have released the timer, hence the second test. An answer of 0 or less keeps
    // the present interval.
    if (period > 0 && idleTimer)
        idleTimer->setInterval(period);
}

int FTCustom::idlePeriod() const {
    return idleTimer ? idleTimer->interval() : 0;
}

void FTCustom::callLostFocus() {
    idleTimer.reset();
    // Cleared without MouseExit; the next movement over the object raises MouseEnter again.
    mouseInside = false;
    LostFocus();
}

void FTCustom::callDropObject(const QMimeData* item, int action) {
    DropObject(item, action);
}

// ---- painting, resizing, saving ----

void FTCustom::callPaint(QPainter& g, bool printing, double scale) {
    if (QPaintDevice* device = g.device())
        g.fillRect(0, 0, device->width(), device->height(), QColor(255, 255, 255));
    // The pen starts white on white, so a host has to choose its own before its lines show.
    g.setPen(QColor(255, 255, 255));
    Paint(g, printing, scale);
}

void FTCustom::PicturePaintForeground(QPainter& g, int, int, int, int, double, double, bool printing,
                                      double scale) {
    // The picture painter hands the picture about to be shown (or a fresh one of the printed size).
    callPaint(g, printing, scale);
}

void FTCustom::callResize() {
    QPainter p(&getPicture());
    Resize(p);
}

void FTCustom::callResized() {
    QPainter p(&getPicture());
    Resized(p);
}

bool FTCustom::callSaveRTF(RTFWriter& writer) {
    return SaveRTF(writer);
}

pugi::xml_node FTCustom::callSaveXML(pugi::xml_document& document) {
    return SaveXML(document);
}

pugi::xml_node FTCustom::SaveXML(pugi::xml_document&) {
    return {};
}
