/*
 * Lets a control draw itself and take raw mouse input on a plain Qt widget. Qt delivers events to
 * the surface, which translates them and calls the owning control's methods, and these by default
 * fire the matching notification. Painting goes the same way: the surface's paint event runs
 * paintSurface, which draws the frame and then the client area through a canvas. The two objects
 * share the click flag and the shortcut id, which live in the control. The link from surface to
 * control holds only between the control's constructor and destructor.
 */
#include "platform/CustomControl.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QWidget>
#include <algorithm>

#include "platform/canvas/QtCanvas.h"

namespace platform {

namespace {

TShiftState shiftOf(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (keys & Qt::ShiftModifier) s |= ssShift;
    if (keys & Qt::AltModifier) s |= ssAlt;
    if (keys & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// Qt's buttons beyond these three give no notification.
bool buttonOf(Qt::MouseButton b, TMouseButton& out) {
    switch (b) {
        case Qt::LeftButton:
            out = TMouseButton::Left;
            return true;
        case Qt::RightButton:
            out = TMouseButton::Right;
            return true;
        case Qt::MiddleButton:
            out = TMouseButton::Middle;
            return true;
        default:
            return false;
    }
}

}  // namespace

// The control's widget: paints through the control and hands it the mouse and its
// accelerator.
class TCustomSurface : public QWidget {
public:
    TCustomControl* owner = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        if (owner) owner->paintSurface();
    }

    // True from input ends the handling here; false lets QWidget do its own work too, as enabling
    // and layout changes need. Without an owner the surface behaves as a bare QWidget.
    bool event(QEvent* e) override {
        if (owner && input(e)) return true;
        return QWidget::event(e);
    }

private:
    bool input(QEvent* e) {
        switch (e->type()) {
            case QEvent::Enter:
                owner->MouseEnter();
                return true;
            case QEvent::Leave:
                owner->MouseLeave();
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                mouseButton(static_cast<QMouseEvent*>(e));
                return true;
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(e);
                const QPoint p = me->position().toPoint();
                owner->MouseMove(shiftOf(me->modifiers(), me->buttons()), p.x(), p.y());
                return true;
            }
            case QEvent::ContextMenu: {
                const QPoint p = static_cast<QContextMenuEvent*>(e)->pos();
                // With no menu to open, the event goes on to QWidget, whose default handling
                // ignores it so that Qt can offer it to the parent widget.
                if (!owner->ContextPopup(p.x(), p.y())) return false;
                e->accept();
                return true;
            }
            case QEvent::EnabledChange:
                owner->EnabledChanged();
                return false;
            case QEvent::LayoutRequest:
                owner->ChildLayoutChanged();
                return false;
            case QEvent::Shortcut:
                // An id of 0 means no shortcut is grabbed. The result of DialogChar is not used: a
                // matching shortcut counts as handled either way.
                if (owner->shortcutId_ == 0 ||
                    static_cast<QShortcutEvent*>(e)->shortcutId() != owner->shortcutId_)
                    return false;
                owner->DialogChar(owner->accelerator_);
                return true;
            default:
                return false;
        }
    }

    void mouseButton(QMouseEvent* me) {
        TMouseButton button;
        if (!buttonOf(me->button(), button)) return;
        const QPoint p = me->position().toPoint();
        // The buttons held, the one that changed included, as the notification reports them.
        TShiftState shift = shiftOf(me->modifiers(), me->buttons() | me->button());
        const bool left = button == TMouseButton::Left;
        switch (me->type()) {
            case QEvent::MouseButtonPress:
                if (left) owner->clicking_ = true;
                owner->MouseDown(button, shift, p.x(), p.y());
                break;
            case QEvent::MouseButtonRelease: {
                // A click needs the left press and the release both inside the control. In a
                // control 100 wide, pressing at x = 5 and releasing at x = 100 gives MouseUp but
                // no Click, as the last inside x is 99. Click comes before MouseUp.
                const bool click = left && owner->clicking_ && rect().contains(p);
                if (left) owner->clicking_ = false;
                if (click) owner->Click();
                owner->MouseUp(button, shift, p.x(), p.y());
                break;
            }
            default:
                // A double click is no click: the release that follows does not click.
                owner->clicking_ = false;
                // Qt sends press, release, double click, release, so a left double click gives one
                // Click, one DblClick and two MouseDown calls, the second with ssDouble.
                if (left) owner->DblClick();
                owner->MouseDown(button, shift | ssDouble, p.x(), p.y());
                break;
        }
    }
};

TCustomControl::TCustomControl(TWinControl* parent)
    : TWinControl(parent, newWidget<TCustomSurface>()) {
    // Events that arrive while the base class is still being built find no owner and stay with
    // QWidget.
    surface()->owner = this;
    // Without tracking, Qt reports moves only while a button is held.
    surface()->setMouseTracking(true);
}

// The widget outlives this body, so the link is cut first; later events must not reach a
// half-destroyed control.
TCustomControl::~TCustomControl() {
    surface()->owner = nullptr;
}

TCustomSurface* TCustomControl::surface() const {
    return static_cast<TCustomSurface*>(widget());
}

void TCustomControl::invalidate() {
    widget()->update();
}

// Paints at once, while invalidate only schedules a paint and lets Qt merge several requests into
// one.
void TCustomControl::repaint() {
    widget()->repaint();
}

TPoint TCustomControl::clientToScreen(TPoint p) const {
    const QPoint g = widget()->mapToGlobal(QPoint(p.X, p.Y));
    return {g.x(), g.y()};
}

// Unlike enabled(), this is also false when a parent widget is disabled.
bool TCustomControl::enabledInWindow() const {
    return widget()->isEnabled();
}

bool TCustomControl::onScreen() const {
    return widget()->isVisible();
}

// The old grab is released first, so at most one is held. For 'a' the grab is Alt+A, while
// DialogChar later receives 'a' as it was given; 0 leaves the control without a shortcut.
void TCustomControl::setAccelerator(char32_t key) {
    if (shortcutId_ != 0) widget()->releaseShortcut(shortcutId_);
    shortcutId_ = 0;
    accelerator_ = key;
    if (key == 0) return;
    // Qt's key codes of letters are their upper-case characters.
    shortcutId_ = widget()->grabShortcut(
        QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(QChar::toUpper(key)))));
}

void TCustomControl::setClientInset(int inset) {
    widget()->setContentsMargins(inset, inset, inset, inset);
}

bool TCustomControl::DialogChar(char32_t) {
    return false;
}

void TCustomControl::Paint(TCanvas&) {}

void TCustomControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TCustomControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TCustomControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TCustomControl::Click() {
    if (OnClick) OnClick(this);
}

void TCustomControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

bool TCustomControl::ContextPopup(int x, int y) {
    if (!popupMenu()) return false;
    contextPopup(x, y);
    return true;
}

void TCustomControl::widgetEvent(QEvent* e) {
    // Clicks and the context menu come through the surface.
    switch (e->type()) {
        // The surface turns these two into Click and ContextPopup itself, so the base class must
        // not act on them as well.
        case QEvent::MouseButtonRelease:
        case QEvent::ContextMenu:
            return;
        default:
            TWinControl::widgetEvent(e);
    }
}

void TCustomControl::paintSurface() {
    QPainter painter(widget());
    TQtCanvas canvas(painter);
    PaintFrame(canvas);
    const int b = frameWidth();
    // A control of 100 by 40 with a frame of 2 has a client area of 96 by 36 at (2, 2). One
    // narrower than its two frame sides gets width 0, not a negative one.
    const QRect client(b, b, std::max(width() - 2 * b, 0), std::max(height() - 2 * b, 0));
    if (paintBuffered()) {
        // Paint's origin is the client corner here as well, and the image's own edges do the
        // clipping.
        TImageCanvas offscreen(client.width(), client.height(), clNone);
        Paint(offscreen);
        painter.drawImage(client.topLeft(), offscreen.image());
        return;
    }
    // The clip rectangle is read in the moved coordinates, so the shift has to come first for it
    // to cover exactly the client area and protect the frame.
    painter.translate(b, b);
    painter.setClipRect(QRect(0, 0, client.width(), client.height()));
    Paint(canvas);
}

}  // namespace platform
