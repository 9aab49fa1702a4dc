/*
 * Draws and runs a push button without a native control: setters store a property and ask for a
 * repaint, mouse and keyboard handlers change the down and hot state, and DrawButton turns that
 * state into pixels. SetDown is where the group rule lives, so presses from the mouse and from
 * click() pass through it; DialogChar shows a press without it. A popup comes either from a menu
 * or from a callback, and setting one drops the other. The display depth, which tests can
 * override, decides in SetStyle whether a style other than bsNormal is accepted.
 */
#include "components/AsButtons.h"

#include <algorithm>

#include "components/AsPanel.h"
#include "platform/Framework.h"

namespace components {

using platform::TBitmap;
using platform::TCanvas;
using platform::TColor;
using platform::TPoint;
using platform::TRect;

namespace {

// 0 means no override. The value is shared by the whole process, so a caller that sets it must set
// it back to 0 afterwards.
int depthOverride = 0;

}  // namespace

// Without a screen object the answer is 32, which lets SetStyle accept every style.
int DisplayBitsPerPixel() {
    if (depthOverride > 0) return depthOverride;
    return platform::Screen ? platform::Screen->BitsPerPixel() : 32;
}

// A negative value counts as 0 and removes the override. Buttons keep the style they have, because
// SetStyle reads the depth at the moment it is called.
void SetDisplayBitsPerPixelOverride(int bits) {
    depthOverride = std::max(bits, 0);
}

void FillGradient32(TCanvas& canvas, const TRect& r, TColor a, TColor b) {
    const TColor ca = platform::colorToRGB(a);
    const TColor cb = platform::colorToRGB(b);
    // 32 bands have 31 gaps between them, hence the division by 31; doubles keep the fraction,
    // which a small colour difference would lose in integers.
    const double dr = (platform::redOf(cb) - platform::redOf(ca)) / 31.0;
    const double dg = (platform::greenOf(cb) - platform::greenOf(ca)) / 31.0;
    const double db = (platform::blueOf(cb) - platform::blueOf(ca)) / 31.0;
    const int hgt = r.Bottom - r.Top;
    // Band tops are rounded down, so their distance varies by a pixel; rounding the height up
    // closes the gaps. For a height of 40 the tops run 0, 1, 2, 3, 5 and the bands are 2 high, so
    // the band at 3 reaches 5. Later bands paint over the overlap, and the minimum below keeps the
    // last ones inside r.
    const int step = hgt / 31 + 1;
    for (int i = 0; i < 32; ++i) {
        const int top = r.Top + i * hgt / 31;
        const int bottom = std::min(top + step, r.Bottom);
        const TColor c = platform::rgbColor(static_cast<int>(platform::redOf(ca) + i * dr),
                                            static_cast<int>(platform::greenOf(ca) + i * dg),
                                            static_cast<int>(platform::blueOf(ca) + i * db));
        canvas.fillRect({r.Left, top, r.Right, bottom}, c);
    }
}

const TBitmap& ArrowBitmap() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The rows are 5, 3 and 1 pixels wide, each centred, which makes a triangle
    // pointing down.
    static const TBitmap arrow = [] {
        TBitmap bmp(5, 3, platform::clWhite);
        bmp.fillRect(0, 0, 5, 1, platform::clBlack);
        bmp.fillRect(1, 1, 4, 2, platform::clBlack);
        bmp.setPixel(2, 2, platform::clBlack);
        return bmp;
    }();
    return arrow;
}

// clNone in the down and hot colours means that the state has no colour of its own and DrawButton
// keeps the fill it already has.
TAsSpeedButton::TAsSpeedButton(platform::TWinControl* parent)
    : TCustomControl(parent),
      color_(platform::clBtnFace),
      colorWhenDown_(platform::clNone),
      hotTrackColor_(platform::clNone),
      lightColor_(platform::clWhite),
      shadowColor_(platform::clBlack) {
    setBounds(left(), top(), 75, 23);
}

TAsSpeedButton::~TAsSpeedButton() = default;

// A transparent button fills no background when it draws, so drawing over its old image would
// leave the old text and edges behind; it is invalidated instead of repainted alone.
void TAsSpeedButton::repaintButton() {
    if (transparent_)
        invalidate();
    else
        repaint();
}

void TAsSpeedButton::SetAlignment(platform::TAlignment a) {
    alignment_ = a;
    repaintButton();
}

// The accelerator is taken from the caption again on each change, so that it cannot lag behind the
// text DialogChar compares with.
void TAsSpeedButton::applyCaption() {
    setAccelerator(platform::acceleratorOf(caption()));
    repaintButton();
}

void TAsSpeedButton::applyFont() {
    TControl::applyFont();
    repaintButton();
}

void TAsSpeedButton::applyColor() {
    // The button paints its colour itself.
    repaintButton();
}

// A parent that is no TAsPanel, or no parent at all, makes the cast yield null, and the button's
// own colour is used even with ParentColor on.
TColor TAsSpeedButton::Color() const {
    if (parentColor_)
        if (auto* panel = dynamic_cast<const TAsPanel*>(parent())) return panel->Color();
    return color_;
}

// ParentColor has to go off here, or Color() would keep answering with the panel's colour.
void TAsSpeedButton::SetColor(TColor c) {
    color_ = c;
    parentColor_ = false;
    repaintButton();
}

void TAsSpeedButton::SetParentColor(bool on) {
    parentColor_ = on;
    repaintButton();
}

void TAsSpeedButton::SetColorWhenDown(TColor c) {
    colorWhenDown_ = c;
    repaintButton();
}

// Group 0 means the button stands alone. Otherwise siblings with the same index are released first
// and down_ is written last: while a press is under way this button still counts as up, so the
// nested SetDown(false) calls that reach it return at once. Pressing A while B is down therefore
// releases B, whose loop finds A and the rest up, and then A goes down.
void TAsSpeedButton::SetDown(bool down) {
    if (down == down_) return;
    if (groupIndex_ != 0 && parent()) {
        for (int i = 0; i < parent()->controlCount(); ++i) {
            auto* other = dynamic_cast<TAsSpeedButton*>(parent()->control(i));
            if (other && other != this && other->groupIndex_ == groupIndex_) other->SetDown(false);
        }
    }
    down_ = down;
    repaintButton();
}

void TAsSpeedButton::SetFlat(bool on) {
    flat_ = on;
    repaintButton();
}

// The strip is assumed to hold square images: 64 x 16 gives 4 glyphs, and a height of 0 gives
// none. This overwrites NumGlyphs, so for images that aren't square call SetNumGlyphs afterwards.
void TAsSpeedButton::SetGlyph(const TBitmap* glyph) {
    if (glyph) {
        glyph_ = *glyph;
        numGlyphs_ = glyph_.height() != 0 ? glyph_.width() / glyph_.height() : 0;
    } else {
        glyph_ = TBitmap();
        numGlyphs_ = 0;
    }
    repaintButton();
}

void TAsSpeedButton::SetGroupIndex(int index) {
    groupIndex_ = index;
    repaintButton();
}

void TAsSpeedButton::SetLayout(TAsButtonLayout l) {
    layout_ = l;
    repaintButton();
}

void TAsSpeedButton::SetLightColor(TColor c) {
    lightColor_ = c;
    repaintButton();
}

void TAsSpeedButton::SetNumGlyphs(int n) {
    numGlyphs_ = std::max(n, 0);
    repaintButton();
}

void TAsSpeedButton::SetShadowColor(TColor c) {
    shadowColor_ = c;
    repaintButton();
}

// On a display of 8 bits or fewer the request is stored as bsNormal and not remembered.
// SetDesigning(true) lifts the check only if it comes first. bsModern also centres the content,
// replacing an earlier alignment; a later SetAlignment can change it again.
void TAsSpeedButton::SetStyle(TAsButtonStyle s) {
    style_ = (DisplayBitsPerPixel() > 8 || designing_) ? s : bsNormal;
    if (style_ == bsModern) alignment_ = platform::TAlignment::Center;
    repaintButton();
}

void TAsSpeedButton::SetTransparent(bool on) {
    transparent_ = on;
    if (on)
        invalidate();
    else
        repaint();
}

// The callback is cleared because openPopup asks it first and would otherwise hide the new menu.
// Passing null leaves the button with no popup of either kind.
void TAsSpeedButton::SetPopupMenu(platform::TPopupMenu* menu) {
    setPopupMenu(menu);
    popupOpener_ = nullptr;
    repaintButton();
}

void TAsSpeedButton::SetPopupOpener(TPopupOpener opener) {
    popupOpener_ = std::move(opener);
    setPopupMenu(nullptr);
    repaintButton();
}

bool TAsSpeedButton::HasPopupMenu() const {
    return popupOpener_ || popupMenu();
}

// x and y are relative to the button. The callback expects screen coordinates, so they are
// converted for it, while contextPopup gets them unchanged.
void TAsSpeedButton::openPopup(int x, int y) {
    if (popupOpener_)
        popupOpener_(clientToScreen({x, y}));
    else if (popupMenu())
        contextPopup(x, y);
}

// The flag is set before the repaint so the button is drawn hot, and the handler runs last, when
// MouseInside() already tells the new state.
void TAsSpeedButton::MouseEnter() {
    mouseInside_ = true;
    repaintButton();
    if (OnMouseEnter) OnMouseEnter(this);
}

void TAsSpeedButton::MouseLeave() {
    mouseInside_ = false;
    repaintButton();
    if (OnMouseExit) OnMouseExit(this);
}

// A lone button goes down until MouseUp. In a group the first press stays down, and a second press
// releases it only with AllowAllUp, so that otherwise one button of the group remains chosen.
void TAsSpeedButton::MouseDown(platform::TMouseButton button, platform::TShiftState shift, int x,
                               int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (groupIndex_ == 0 || !down_)
        SetDown(true);
    else if (allowAllUp_)
        SetDown(false);
}

void TAsSpeedButton::MouseUp(platform::TMouseButton button, platform::TShiftState shift, int x,
                             int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (groupIndex_ == 0) SetDown(false);
}

void TAsSpeedButton::Click() {
    if (HasPopupMenu()) openPopup(0, height());
    TCustomControl::Click();
}

void TAsSpeedButton::click() {
    MouseDown(platform::TMouseButton::Left, platform::ssLeft, 1, 1);
    MouseUp(platform::TMouseButton::Left, 0, 1, 1);
    Click();
}

bool TAsSpeedButton::ContextPopup(int x, int y) {
    if (!HasPopupMenu()) return false;
    openPopup(x, y);
    return true;
}

// Writes down_ directly instead of calling SetDown, so the button looks pressed during the click
// while the others in its group keep their state; the saved value comes back afterwards.
bool TAsSpeedButton::DialogChar(char32_t key) {
    // onScreen: visible on a parent that is shown.
    if (!platform::isAccel(key, caption()) || !enabledInWindow() || !visible() || !parent() ||
        !onScreen())
        return false;
    const bool wasDown = down_;
    down_ = true;
    repaint();
    Click();
    down_ = wasDown;
    repaint();
    return true;
}

void TAsSpeedButton::DrawButton(TCanvas& canvas, bool transparent) {
    const int W = width();
    const int H = height();
    const bool enabled = enabledInWindow();
    const bool pressed = down_ && enabled;
    const bool hot = mouseInside_;
    // Pressed content moves one pixel right and down. bsEncarta shows the press with bold text
    // instead.
    const int d = (pressed && style_ != bsEncarta) ? 1 : 0;

    // Later lines win: the down colour beats the hot colour, which beats the normal one.
    TColor fill = platform::colorToRGB(Color());
    if (hot && hotTrackColor_ != platform::clNone) fill = hotTrackColor_;
    if (pressed && colorWhenDown_ != platform::clNone) fill = colorWhenDown_;

    if (!transparent) {
        if (style_ == bsModern) {
            // Two gradients meet a quarter of the way down, light to fill above and fill to light
            // below. With H = 23 the seam is at 5, or at 6 while pressed.
            FillGradient32(canvas, {2, 2, W - 2, H / 4 + d}, lightColor_, fill);
            FillGradient32(canvas, {2, H / 4 + d, W - 2, H - 1}, fill, lightColor_);
        } else {
            canvas.fillRect({0, 0, W, H}, fill);
        }
    }

    if (style_ == bsModern) {
        canvas.frameRect({1, 1, W - 1, H - 1}, pressed ? shadowColor_ : fill);
        canvas.roundRect({0, 0, W, H}, 6, 6, shadowColor_);
    } else if (!flat_ || hot || pressed) {
        const TPoint topLeft[] = {{0, H - 1}, {0, 0}, {W - 1, 0}};
        canvas.polyline(topLeft, pressed ? shadowColor_ : lightColor_);
        const TPoint bottomRight[] = {{W - 1, 0}, {W - 1, H - 1}, {0, H - 1}};
        canvas.polyline(bottomRight, pressed ? lightColor_ : shadowColor_);
    }

    platform::TFont font = Font();
    // Must come before textExtent, since bold text is wider. Font() returns a copy, so the
    // control's font is untouched.
    if (pressed && style_ == bsEncarta) font.Bold = true;

    std::string text = caption();
    // The extra space separates text and glyph. With an empty caption it would be all there is, so
    // it is cleared and a glyph alone is centred exactly.
    if (!glyph_.isEmpty()) text = layout_ == blGlyphLeft ? " " + caption() : caption() + " ";
    if (text == " ") text.clear();
    const platform::TSize extent = canvas.textExtent(platform::stripAccelerator(text), font);
    const int TW = extent.Width;
    const int TH = extent.Height;

    const int GH = glyph_.height();
    const int GW = numGlyphs_ != 0 ? glyph_.width() / numGlyphs_ : 0;
    // Strip order is normal, disabled, down, hot. Down is tested after hot and wins; a strip of 3
    // has no hot image, so hovering keeps image 0.
    int index = 0;
    if (!enabled) {
        index = 1;
    } else {
        if (hot && numGlyphs_ > 3) index = 3;
        if (pressed && numGlyphs_ > 2) index = 2;
    }

    int TX = 0, TY = 0, GX = 0, GY = 0;
    switch (layout_) {
        case blGlyphLeft:
        case blGlyphRight:
            TY = (H - TH) / 2;
            GY = (H - GH) / 2;
            break;
        case blGlyphTop:
            TY = (H - TH - GH) / 2 + GH;
            GY = (H - TH - GH) / 2;
            break;
        case blGlyphBottom:
            TY = (H - TH - GH) / 2;
            GY = (H - TH - GH) / 2 + TH;
            break;
    }
    // Side by side, glyph and text are aligned as one block, with a margin of 4 at the edges. For
    // W = 75, TW = 30, GW = 16, centred with the glyph left: (75 - 30 - 16) / 2 = 14, so the glyph
    // starts at 14 and the text at 30. Stacked, each is aligned by its own width.
    switch (layout_) {
        case blGlyphLeft:
            switch (alignment_) {
                case platform::TAlignment::Left:
                    TX = 4 + GW;
                    GX = 4;
                    break;
                case platform::TAlignment::Right:
                    TX = W - 4 - TW;
                    GX = W - 4 - TW - GW;
                    break;
                case platform::TAlignment::Center:
                    TX = (W - TW - GW) / 2 + GW;
                    GX = (W - TW - GW) / 2;
                    break;
            }
            break;
        case blGlyphRight:
            switch (alignment_) {
                case platform::TAlignment::Left:
                    TX = 4;
                    GX = 4 + TW;
                    break;
                case platform::TAlignment::Right:
                    TX = W - 4 - TW - GW;
                    GX = W - 4 - GW;
                    break;
                case platform::TAlignment::Center:
                    TX = (W - TW - GW) / 2;
                    GX = (W - TW - GW) / 2 + TW;
                    break;
            }
            break;
        case blGlyphTop:
        case blGlyphBottom:
            switch (alignment_) {
                case platform::TAlignment::Left:
                    TX = 4;
                    GX = 4;
                    break;
                case platform::TAlignment::Right:
                    TX = W - 4 - TW;
                    GX = W - 4 - GW;
                    break;
                case platform::TAlignment::Center:
                    TX = (W - TW) / 2;
                    GX = (W - GW) / 2;
                    break;
            }
            break;
    }
    TX += d;
    TY += d;
    GX += d;
    GY += d;

    if (!enabled) font.Color = platform::rgbColor(128, 128, 128);
    canvas.drawText({TX, TY, TX + TW, TY + TH}, text, font, platform::tfCenter);

    if (GW > 0 && GH > 0) {
        TBitmap cell = glyph_;
        cell.setSize(GW, GH);
        // Shifting the strip left brings the wanted image to 0: image 2 of width 16 is drawn at
        // -32, and the cell's bounds cut off the rest. The cell's bottom left pixel gives the
        // transparent colour.
        cell.draw(-index * GW, 0, glyph_);
        canvas.drawBitmap(GX, GY, cell, cell.pixel(0, GH - 1));
    }

    if (HasPopupMenu()) canvas.drawBitmap(W - 11, H / 2 - 1, ArrowBitmap(), platform::clWhite);
}

void TAsSpeedButton::Paint(TCanvas& canvas) {
    if (loading_ || (!visible() && !designing_)) return;
    DrawButton(canvas, transparent_);
}

}  // namespace components
