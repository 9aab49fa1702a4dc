/*
 * Keeps a control's properties and its QWidget in step, in both directions. Setters store the
 * value first and then apply it to the widget, while the widget's events come back through an
 * event filter into widgetEvent. A change of bounds runs the control's own realign if it can hold
 * children, and a change to an aligned control runs its parent's. The widget belongs to the
 * control and is deleted with it.
 */
#include "platform/Control.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/ControlGeometry.h"
#include "platform/Form.h"
#include "platform/Framework.h"
#include "platform/Menus.h"
#include "platform/QtText.h"
#include "platform/WinControl.h"

namespace {

// A window's designed place, moved only as far as keeps it whole on the screen it would
// stand on: a design for a wide screen must not leave the window's edge off a smaller one.
QPoint onScreen(const platform::TRect& r) {
    QPoint at(r.Left, r.Top);
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return at;
    const QRect free = screen->availableGeometry();
    // QRect::right() is the last pixel inside, hence the + 1. On a screen from 0 to 1919, a window
    // 800 wide at 1300 would end at 2100, so it moves to 1920 - 800 = 1120.
    if (at.x() + r.width() > free.right() + 1) at.setX(free.right() + 1 - r.width());
    if (at.y() + r.height() > free.bottom() + 1) at.setY(free.bottom() + 1 - r.height());
    // This comes last so that a window larger than the screen keeps its top left corner visible: a
    // width of 2200 gives -280 above, which becomes 0 here.
    at.setX(std::max(at.x(), free.left()));
    at.setY(std::max(at.y(), free.top()));
    return at;
}

}  // namespace

namespace platform {

// Passes the widget's events to its control.
class ControlFilter : public QObject {
public:
    explicit ControlFilter(TControl* c) : control_(c) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != control_->widget()) return false;
        control_->eatEvent_ = false;
        control_->widgetEvent(e);
        // Reads and clears the flag in one step, so eating one event doesn't carry over to the
        // next.
        return std::exchange(control_->eatEvent_, false);
    }

private:
    TControl* control_;
};

TObject::~TObject() = default;

// ---- TControl

void ensureQtAppForWidgets() {
    TApplication::ensureQtApp();
}

TControl::TControl(TWinControl* parent, QWidget* widget) : widget_(widget) {
    TApplication::ensureQtApp();
    const QRect g = widget_->geometry();
    bounds_ = ltwh(g.x(), g.y(), g.width(), g.height());
    filter_ = new ControlFilter(this);
    widget_->installEventFilter(filter_);
    if (parent) {
        parent_ = parent;
        widget_->setParent(parent->widget());
        // Qt hides a widget when it gets a new parent, so it has to be shown again.
        widget_->show();
        parent->addChild(this);
    } else {
        // A control without a parent is a window and stays hidden until setVisible is called.
        visible_ = false;
    }
}

TControl::~TControl() {
    if (parent_) parent_->removeChild(this);
    // The filter goes before the widget, so events sent while the widget is being destroyed don't
    // reach a control that is already partly gone.
    widget_->removeEventFilter(filter_);
    delete filter_;
    delete widget_;
}

void TControl::setName(const std::string& name) {
    name_ = name;
    widget_->setObjectName(qs(name));
}

// Leaves the old parent before joining the new one, so the control is never in two child lists. Qt
// hides the widget on the move, and setVisible brings back the remembered state. The anchor
// margins are measured against the new parent before it realigns. The font is applied last because
// an inherited one may now differ.
void TControl::setParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) parent_->removeChild(this);
    parent_ = parent;
    if (parent) {
        widget_->setParent(parent->widget(), Qt::Widget);
        widget_->setVisible(visible_);
        parent->addChild(this);
        rememberAnchorMargins();
        parent->realign();
    } else {
        widget_->setParent(nullptr, Qt::Window);
        applyGeometry();
        widget_->setVisible(visible_);
    }
    applyFont();
}

void TControl::setVisible(bool visible) {
    // isHidden() tells whether the widget itself was hidden, not whether a parent is. The second
    // test therefore lets a call through when the widget no longer agrees with visible_.
    if (visible == visible_ && widget_->isHidden() == !visible) return;
    visible_ = visible;
    widget_->setVisible(visible);
    if (parent_ && align_ != TAlign::None) parent_->realign();
}

bool TControl::showing() const {
    return visible_ && (!parent_ || parent_->showing());
}

void TControl::setEnabled(bool enabled) {
    enabled_ = enabled;
    widget_->setEnabled(enabled);
}

void TControl::setCaption(const std::string& caption) {
    caption_ = caption;
    applyCaption();
}

void TControl::applyCaption() {
    if (!parent_) widget_->setWindowTitle(qs(caption_));
}

void TControl::setHint(const std::string& hint) {
    hint_ = hint;
    widget_->setToolTip(qs(hint));
}

void TControl::setBounds(int left, int top, int width, int height) {
    bounds_ = ltwh(left, top, width, height);
    applyGeometry();
    // A place set here becomes the new reference for the anchors, which is why the margins are
    // measured again.
    rememberAnchorMargins();
    if (parent_ && align_ != TAlign::None) parent_->realign();
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->realign();
    boundsChanged();
}

// Unlike setBounds, this neither measures the anchor margins again nor realigns the parent, so a
// layout pass can use it without shifting the margins or starting itself anew. The control's own
// children are realigned even when the bounds are unchanged.
void TControl::placeAt(const TRect& r) {
    const bool changed = !(r == bounds_);
    bounds_ = r;
    applyGeometry();
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->realign();
    if (changed) boundsChanged();
}

void TControl::applyGeometry() {
    if (parent_) {
        widget_->setGeometry(bounds_.Left, bounds_.Top, bounds_.width(), bounds_.height());
    } else {
        widget_->resize(bounds_.width(), bounds_.height());
        // A window at (0, 0) counts as having no place of its own, and its position is left to the
        // window system.
        if (bounds_.Left || bounds_.Top) widget_->move(onScreen(bounds_));
    }
}

// In a client area 400 wide starting at 0, a control from 100 to 200 gets a right margin of 200
// and a centre of 150 / 400 = 0.375. An empty client area gives 0.5 instead of a division by zero.
void TControl::rememberAnchorMargins() {
    if (!parent_) return;
    const TRect cr = parent_->clientRect();
    marginRight_ = cr.Right - bounds_.Right;
    marginBottom_ = cr.Bottom - bounds_.Bottom;
    centreX_ = cr.width() > 0 ? (bounds_.Left + bounds_.width() / 2.0 - cr.Left) / cr.width() : 0.5;
    centreY_ =
        cr.height() > 0 ? (bounds_.Top + bounds_.height() / 2.0 - cr.Top) / cr.height() : 0.5;
}

void TControl::setAlign(TAlign align) {
    align_ = align;
    if (parent_) parent_->realign();
}

void TControl::setAnchors(TAnchors anchors) {
    anchors_ = anchors;
    rememberAnchorMargins();
}

void TControl::setColor(TColor color) {
    color_ = color;
    applyColor();
}

void TControl::applyColor() {
    if (color_ == clDefault || color_ == clNone) {
        widget_->setAutoFillBackground(false);
        return;
    }
    QPalette p = widget_->palette();
    p.setColor(QPalette::Window, toQColor(color_));
    // Text fields and lists paint their background with Base rather than Window, so both get the
    // colour.
    p.setColor(QPalette::Base, toQColor(color_));
    widget_->setPalette(p);
    widget_->setAutoFillBackground(true);
}

// An inherited font is looked up through the parents on each call and not stored, so it follows a
// parent's change.
TFont TControl::font() const {
    if (ownFont_) return font_;
    return parent_ ? parent_->font() : TFont{};
}

void TControl::setFont(const TFont& font) {
    font_ = font;
    ownFont_ = true;
    applyFont();
}

void TControl::applyFont() {
    const TFont f = font();
    widget_->setFont(toQFont(f));
    QPalette p = widget_->palette();
    p.setColor(QPalette::WindowText, toQColor(f.Color));
    p.setColor(QPalette::Text, toQColor(f.Color));
    p.setColor(QPalette::ButtonText, toQColor(f.Color));
    widget_->setPalette(p);
    // Passes the change on to children that inherit their font, and each of them does the same for
    // its own. A child with its own font ends the descent, since those below it take their font
    // from there.
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        for (int i = 0; i < w->controlCount(); ++i)
            if (w->control(i)->parentFont()) w->control(i)->applyFont();
    }
}

void TControl::contextPopup(int x, int y) {
    if (!popupMenu_) return;
    // Set before the menu opens, so that the menu already knows which control it was opened for.
    popupMenu_->setPopupComponent(this);
    const QPoint global = widget_->mapToGlobal(QPoint(x, y));
    popupMenu_->popup(global.x(), global.y());
}

void TControl::click() {
    if (OnClick) OnClick(this);
}

void TControl::bringToFront() {
    widget_->raise();
}

void TControl::widgetEvent(QEvent* e) {
    switch (e->type()) {
        case QEvent::Resize: {
            // The window manager (or a Qt layout) resized us: follow it.
            const QSize s = widget_->size();
            // A resize made by applyGeometry finds bounds_ already up to date and stops here, so
            // boundsChanged isn't called a second time for it.
            if (s.width() != bounds_.width() || s.height() != bounds_.height()) {
                bounds_.Right = bounds_.Left + s.width();
                bounds_.Bottom = bounds_.Top + s.height();
                if (auto* w = dynamic_cast<TWinControl*>(this)) w->realign();
                boundsChanged();
            }
            break;
        }
        case QEvent::ContextMenu: {
            if (popupMenu_) {
                auto* ce = static_cast<QContextMenuEvent*>(e);
                contextPopup(ce->pos().x(), ce->pos().y());
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            // Buttons are left out because their own signals report the click, which would
            // otherwise count twice. Releasing the mouse outside the widget is not a click.
            if (me->button() == Qt::LeftButton && !qobject_cast<QAbstractButton*>(widget_) &&
                widget_->rect().contains(me->position().toPoint()))
                click();
            break;
        }
        default:
            break;
    }
}

}  // namespace platform
