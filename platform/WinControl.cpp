/*
 * Keeps a container's children and gives them their places whenever the container's size or its
 * set of children changes. Layout runs in two passes: aligned children cut strips off the client
 * area one after another, then the unaligned ones are put by their anchors against the whole
 * client area. Order in children_ matters, since earlier children of the same alignment get the
 * outer strips. Placing a child can lead back into realign, so a flag shared by all calls on the
 * control stops the nested run.
 */
#include "platform/WinControl.h"

#include <QWidget>
#include <algorithm>

#include "platform/ControlGeometry.h"

namespace platform {

// ---- TWinControl

TWinControl::TWinControl(TWinControl* parent, QWidget* widget) : TControl(parent, widget) {}
TWinControl::TWinControl(TWinControl* parent) : TControl(parent, newWidget<QWidget>()) {}

TWinControl::~TWinControl() {
    // Each pass relies on the deletion or on setParent(nullptr) taking the child out of children_;
    // a child that stayed would keep the loop running.
    while (!children_.empty()) {
        TControl* c = children_.back();
        if (c->ownedByParent()) {
            delete c;
        } else {
            // A docked form outlives its container: it becomes a hidden window again.
            c->hide();
            c->setParent(nullptr);
        }
    }
}

void TWinControl::addChild(TControl* c) {
    children_.push_back(c);
    if (c->parentFont()) c->applyFont();
    realign();
}

void TWinControl::removeChild(TControl* c) {
    auto it = std::find(children_.begin(), children_.end(), c);
    if (it == children_.end()) return;
    children_.erase(it);
    c->parent_ = nullptr;
    // A child without alignment took no room from the others, so nothing moves when it goes.
    if (c->align_ != TAlign::None) realign();
}

TControl* TWinControl::findControl(const std::string& name) const {
    for (auto* c : children_) {
        if (c->name() == name) return c;
        // Depth first: a child's whole subtree is searched before its next sibling, and the first
        // match wins when names repeat.
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (auto* f = w->findControl(name)) return f;
    }
    return nullptr;
}

TRect TWinControl::clientRect() const {
    return ltwh(0, 0, width(), height());
}

void TWinControl::realign() {
    // A nested call is dropped, not queued; the outer run goes on with the client area it read at
    // its start.
    if (realigning_) return;
    realigning_ = true;
    TRect r = clientRect();
    auto placeAligned = [&](TAlign which) {
        for (auto* c : children_) {
            if (c->align_ != which || !c->visible_ || !placesChild(c)) continue;
            const int w = c->bounds_.width(), h = c->bounds_.height();
            TRect b = r;
            switch (which) {
                case TAlign::Top:
                    // With 100 high, a first child of 30 gets 0 to 30. A second of 80 is cut to 30
                    // to 100 here, which uses up the rest, and then gets its full height back
                    // below, reaching 110.
                    b.Bottom = std::min(r.Bottom, r.Top + h);
                    r.Top = b.Bottom;
                    break;
                case TAlign::Bottom:
                    b.Top = std::max(r.Top, r.Bottom - h);
                    r.Bottom = b.Top;
                    break;
                case TAlign::Left:
                    b.Right = std::min(r.Right, r.Left + w);
                    r.Left = b.Right;
                    break;
                case TAlign::Right:
                    b.Left = std::max(r.Left, r.Right - w);
                    r.Right = b.Left;
                    break;
                default:
                    break;
            }
            // A top or bottom control keeps its height even where no room is left.
            if (which == TAlign::Top || which == TAlign::Bottom) b.Bottom = b.Top + h;
            if (which == TAlign::Left || which == TAlign::Right) b.Right = b.Left + w;
            c->placeAt(b);
        }
    };
    // Top and bottom strips span the full width, left and right ones fit between them, and client
    // children take what is left. Several client children all get the same rectangle, since they
    // cut nothing off.
    for (TAlign a : {TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right, TAlign::Client})
        placeAligned(a);

    const TRect cr = clientRect();
    for (auto* c : children_) {
        // Unlike the aligned pass, this one moves hidden children too, so they are in place when
        // shown.
        if (c->align_ != TAlign::None || !placesChild(c)) continue;
        const TRect& o = c->bounds_;
        int left = o.Left, top = o.Top, width = o.width(), height = o.height();
        const TAnchors a = c->anchors_;
        // Both sides anchored stretches: in a width of 400 with left 50 and right margin 10, the
        // child becomes 340 wide. The right side alone moves it, and neither side keeps its centre
        // at the same share of the width.
        if ((a & akLeft) && (a & akRight))
            width = std::max(0, cr.Right - c->marginRight_ - left);
        else if (a & akRight)
            left = cr.Right - c->marginRight_ - width;
        else if (!(a & akLeft))
            left = cr.Left + static_cast<int>(c->centreX_ * cr.width() - width / 2.0);
        if ((a & akTop) && (a & akBottom))
            height = std::max(0, cr.Bottom - c->marginBottom_ - top);
        else if (a & akBottom)
            top = cr.Bottom - c->marginBottom_ - height;
        else if (!(a & akTop))
            top = cr.Top + static_cast<int>(c->centreY_ * cr.height() - height / 2.0);
        const TRect b = ltwh(left, top, width, height);
        if (!(b == o)) c->placeAt(b);
    }
    realigning_ = false;
}

}  // namespace platform
