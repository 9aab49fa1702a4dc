/*
 * Provides a container panel that paints a plain or gradient background and a border, sizes itself
 * to its children and holds a docked client. The border width comes from CreateParams, and changes
 * to it or to BorderWidth go through updateMargins, which sets the inset and realigns the
 * children. Realigning and resizing both end in layoutDockClient, which stretches the docked
 * client over the child area. Since moving children reports back to the panel, two flags break the
 * circle: sizing_ while the client is being placed and docking_ while it is being taken in.
 */
#include "components/AsPanel.h"

#include <algorithm>

namespace components {

using platform::TCanvas;
using platform::TColor;
using platform::TRect;

void FillGradient(TCanvas& canvas, const TRect& r, TColor from, TColor to,
                  TAsGradientDirection direction) {
    const TColor c1 = platform::colorToRGB(from);
    const TColor c2 = platform::colorToRGB(to);
    if (c1 == c2) {
        canvas.fillRect(r, c1);
        return;
    }
    if (r.isEmpty()) return;
    const bool across = direction == gdHorizontal;
    const int n = across ? r.width() : r.height();
    auto strip = [&](int i, TColor c) {
        if (across)
            canvas.fillRect({r.Left + i, r.Top, r.Left + i + 1, r.Bottom}, c);
        else
            canvas.fillRect({r.Left, r.Top + i, r.Right, r.Top + i + 1}, c);
    };
    // The formulas divide by n div 2 and n - 1; a single strip shows the first colour.
    if (n == 1) {
        strip(0, c1);
        return;
    }
    // From here n is at least 2, so half and m are at least 1 and the divisions below are defined.
    const int half = n / 2;
    const int m = n - 1;
    struct Channel {
        int s, e, mid, ext, sec;
    };
    // Prepares two straight lines that meet at mid. ext is where the first would end if it ran the
    // full length, sec where the second would have to start. For s = 0, e = 200, n = 100: mid =
    // 75, ext = 150, sec = -50.
    auto channel = [&](int s, int e) {
        Channel ch{s, e, 0, 0, 0};
        ch.mid = s + (e - s) * 15 / 40;
        ch.ext = s + (ch.mid - s) * n / half;
        ch.sec = 2 * ch.mid - e;
        return ch;
    };
    const Channel chans[3] = {channel(platform::redOf(c1), platform::redOf(c2)),
                              channel(platform::greenOf(c1), platform::greenOf(c2)),
                              channel(platform::blueOf(c1), platform::blueOf(c2))};
    // Continuing that example, strip 49 gives 150 * 49 / 99 = 74, strip 50 is mid = 75, strip 51
    // gives -50 + 128 = 78 and strip 99 gives 200. Multiplying before dividing keeps the
    // precision; the clamp holds the result in the range of a colour channel.
    auto value = [&](const Channel& ch, int i) {
        int v;
        if (i < half)
            v = ch.s + (ch.ext - ch.s) * i / m;
        else if (i == half)
            v = ch.mid;
        else
            v = ch.sec + (ch.e - ch.sec) * i / m;
        return std::clamp(v, 0, 255);
    };
    for (int i = 0; i < n; ++i)
        strip(i, platform::rgbColor(value(chans[0], i), value(chans[1], i), value(chans[2], i)));
}

// Both colours start equal, so a new panel gets a plain fill until one of them changes.
TAsPanel::TAsPanel(platform::TWinControl* parent)
    : TCustomControl(parent), colorTo_(platform::clBtnFace) {
    setColor(platform::clBtnFace);
    setBounds(left(), top(), 150, 80);
    updateMargins();
}

TAsPanel::~TAsPanel() = default;

void TAsPanel::applyColor() {
    // The panel paints its colour itself.
    invalidate();
}

void TAsPanel::SetColorTo(TColor c) {
    colorTo_ = c;
    invalidate();
}

void TAsPanel::SetGradientDirection(TAsGradientDirection d) {
    direction_ = d;
    invalidate();
}

void TAsPanel::SetBorderWidth(int w) {
    borderWidth_ = std::max(w, 0);
    updateMargins();
    invalidate();
}

void TAsPanel::SetBorderStyle(platform::TBorderStyle s) {
    if (s == borderStyle_) return;
    borderStyle_ = s;
    updateMargins();
    invalidate();
}

// Ctl3D merely chooses between the two kinds of border, so without a Single border there is
// nothing to lay out or paint anew.
void TAsPanel::SetCtl3D(bool on) {
    if (on == ctl3D_) return;
    ctl3D_ = on;
    if (borderStyle_ == platform::TBorderStyle::Single) {
        updateMargins();
        invalidate();
    }
}

void TAsPanel::SetAutoSize(bool on) {
    autoSize_ = on;
    doAutoSize();
}

// ThinBorder and ClientEdge are never both set: with Ctl3D the sunken edge replaces the thin
// frame. borderSize and PaintFrame both read the border from here, which keeps the reserved space
// and the drawn frame equal.
TCreateParams TAsPanel::CreateParams() const {
    TCreateParams p;
    p.ThinBorder = borderStyle_ == platform::TBorderStyle::Single;
    if (ctl3D_ && p.ThinBorder) {
        p.ThinBorder = false;
        p.ClientEdge = true;
    }
    // A resize invalidates the whole panel itself.
    p.HRedraw = false;
    p.VRedraw = false;
    p.WinClassName = kWinClassName;
    return p;
}

int TAsPanel::borderSize() const {
    const TCreateParams p = CreateParams();
    return p.ClientEdge ? 2 : p.ThinBorder ? 1 : 0;
}

// Leaves out the window border but not BorderWidth, and starts at 0, 0. For 150 x 80 with a border
// of 2 and BorderWidth 3 this is 146 x 76, while clientRect() gives 5, 5 to 145, 75 in the panel's
// outer coordinates.
TRect TAsPanel::ClientRect() const {
    const int b = borderSize();
    return {0, 0, std::max(width() - 2 * b, 0), std::max(height() - 2 * b, 0)};
}

TRect TAsPanel::AdjustClientRect(TRect r) const {
    r.Left += borderWidth_;
    r.Top += borderWidth_;
    r.Right -= borderWidth_;
    r.Bottom -= borderWidth_;
    return r;
}

// AdjustClientRect can return a rectangle turned inside out when the panel is smaller than its
// margins; the two limits turn that into an empty one.
TRect TAsPanel::clientRect() const {
    const int b = borderSize();
    TRect r = AdjustClientRect({b, b, width() - b, height() - b});
    r.Right = std::max(r.Right, r.Left);
    r.Bottom = std::max(r.Bottom, r.Top);
    return r;
}

// Child positions already include the left and top margin, so only the right and bottom one is
// added: a child at 5 with width 100 and a margin of 5 gives 110. With no visible child the result
// is false and the panel keeps its size instead of collapsing. The outputs are written only on
// true.
bool TAsPanel::CanAutoSize(int& newWidth, int& newHeight) const {
    if (docking_) return false;
    bool any = false;
    int right = 0, bottom = 0;
    for (int i = 0; i < controlCount(); ++i) {
        const TControl* c = control(i);
        if (!c->visible()) continue;
        any = true;
        right = std::max(right, c->left() + c->width());
        bottom = std::max(bottom, c->top() + c->height());
    }
    if (!any) return false;
    const int m = borderSize() + borderWidth_;
    newWidth = right + m;
    newHeight = bottom + m;
    return true;
}

void TAsPanel::doAutoSize() {
    if (!autoSize_ || sizing_) return;
    int w = width(), h = height();
    if (!CanAutoSize(w, h)) return;
    // An aligned panel has one side ruled by its parent, so just the other follows the children;
    // with Client both are ruled and nothing is done.
    switch (align()) {
        case platform::TAlign::Top:
        case platform::TAlign::Bottom:
            w = width();
            break;
        case platform::TAlign::Left:
        case platform::TAlign::Right:
            h = height();
            break;
        case platform::TAlign::Client:
            return;
        default:
            break;
    }
    if (w != width() || h != height()) setBounds(left(), top(), w, h);
}

void TAsPanel::DockDrop(TControl* client) {
    // Taking itself or an ancestor as a child would make the control tree a cycle.
    if (!client || client == this) return;
    for (const TControl* p = parent(); p; p = p->parent())
        if (p == client) return;
    if (!autoSize_) {
        dockIn(client);
        return;
    }
    // Held until the client sits in the panel, so the panel keeps the size it takes here.
    struct Flag {
        bool& f;
        explicit Flag(bool& v) : f(v) { f = true; }
        ~Flag() { f = false; }
    } guard(docking_);
    // Read before dockIn, which stretches the client to the panel's child area and so loses its
    // own size.
    const int w = client->width();
    const int h = client->height();
    switch (align()) {
        case platform::TAlign::Top:
            if (height() == 0) setHeight(h);
            break;
        case platform::TAlign::Bottom:
            // The top moves up by the height gained, so the bottom edge stays put: top 300 with
            // height 0 and a client of 40 becomes top 260, height 40. Right does the same with
            // left and width.
            if (height() == 0) setBounds(left(), top() - h, width(), h);
            break;
        case platform::TAlign::Left:
            if (width() == 0) setWidth(w);
            break;
        case platform::TAlign::Right:
            if (width() == 0) setBounds(left() - w, top(), w, height());
            break;
        default:
            break;
    }
    dockIn(client);
}

platform::TControl* TAsPanel::DockClient() const {
    // A client taken away or freed since is no longer docked here.
    for (int i = 0; i < controlCount(); ++i)
        if (control(i) == dockClient_) return dockClient_;
    return nullptr;
}

// A new client takes over the remembered place; the earlier one isn't removed here, it just no
// longer gets stretched. The client is placed before it is shown.
void TAsPanel::dockIn(TControl* client) {
    dockClient_ = client;
    if (client->parent() != this) client->setParent(this);
    layoutDockClient();
    client->show();
}

void TAsPanel::Paint(TCanvas& canvas) {
    TRect r = ClientRect();
    if (colorTo_ == platform::clNone || colorTo_ == color()) {
        canvas.fillRect(r, color());
    } else {
        // Narrowed as the panel always did; only the left edge moves in by one width.
        const int w = borderWidth_;
        r.Left += w;
        r.Right -= 2 * w;
        r.Bottom -= 2 * w;
        FillGradient(canvas, r, color(), colorTo_, direction_);
    }
    // The handler runs after the fill and so draws on top of it.
    if (OnPaint) {
        // Canvas() is this canvas for the handler and nothing once the paint is over.
        struct Current {
            TCanvas*& slot;
            TCanvas* saved;
            Current(TCanvas*& s, TCanvas* c) : slot(s), saved(s) { slot = c; }
            ~Current() { slot = saved; }
        } current(canvas_, &canvas);
        OnPaint(this);
    }
}

void TAsPanel::PaintFrame(TCanvas& canvas) {
    const TCreateParams p = CreateParams();
    const int w = width(), h = height();
    if (p.ThinBorder) {
        canvas.frameRect({0, 0, w, h}, platform::clWindowFrame);
    } else if (p.ClientEdge) {
        // Two rings of one pixel, together the 2 that borderSize reports. The dark top and left
        // strips stop one pixel short, leaving the corners they share with the light strips to the
        // latter.
        canvas.fillRect({0, 0, w - 1, 1}, platform::clBtnShadow);
        canvas.fillRect({0, 0, 1, h - 1}, platform::clBtnShadow);
        canvas.fillRect({0, h - 1, w, h}, platform::clBtnHighlight);
        canvas.fillRect({w - 1, 0, w, h}, platform::clBtnHighlight);
        canvas.fillRect({1, 1, w - 2, 2}, platform::cl3DDkShadow);
        canvas.fillRect({1, 1, 2, h - 2}, platform::cl3DDkShadow);
        canvas.fillRect({1, h - 2, w - 1, h - 1}, platform::cl3DLight);
        canvas.fillRect({w - 2, 1, w - 1, h - 1}, platform::cl3DLight);
    }
}

// OnResize comes last, so its handler finds the docked client already at its new size.
void TAsPanel::boundsChanged() {
    invalidate();
    layoutDockClient();
    if (OnResize) OnResize(this);
}

// The inherited alignment runs first; the docked client is placed after it, so its bounds have the
// last word.
void TAsPanel::realign() {
    TWinControl::realign();
    layoutDockClient();
}

// Call this after any change to the border or BorderWidth, or children stay at the old inset.
// CanAutoSize adds the same sum.
void TAsPanel::updateMargins() {
    const int m = borderSize() + borderWidth_;
    setClientInset(m);
    realign();
}

void TAsPanel::layoutDockClient() {
    TControl* client = DockClient();
    if (!client || sizing_) return;
    // The client's own bounds change realigns this panel again.
    sizing_ = true;
    const TRect r = clientRect();
    client->setBounds(r.Left, r.Top, r.width(), r.height());
    sizing_ = false;
}

}  // namespace components
