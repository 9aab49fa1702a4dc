#pragma once

#include <functional>
#include <string>

#include "components/ComponentsApi.h"
#include "platform/Controls.h"
#include "platform/CustomControl.h"
#include "platform/canvas/Canvas.h"

namespace components {

enum TAsButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TAsButtonStyle { bsNormal, bsEncarta, bsModern };

// Colour depth of the display in bits per pixel. An override other than 0 stands in for the
// screen (a display without colours to spare, or a test).
COMPONENTS_API int DisplayBitsPerPixel();
COMPONENTS_API void SetDisplayBitsPerPixelOverride(int bits);

// Fills r with 32 bands from a to b, top to bottom (the background of bsModern).
COMPONENTS_API void FillGradient32(platform::TCanvas& canvas, const platform::TRect& r,
                                   platform::TColor a, platform::TColor b);

// The 5 x 3 arrow marking a button with a popup menu: black on white, white transparent.
COMPONENTS_API const platform::TBitmap& ArrowBitmap();

// A button that paints itself on its parent's surface, in one of three styles, with a glyph
// strip (normal, disabled, down, hot), hot tracking, a down state alone or in a group of the
// same parent, and an optional popup menu opened below it on click. Caption, Font (the
// parent's unless set), Hint, Enabled, Visible and OnClick are the control's own.
class COMPONENTS_API TAsSpeedButton : public platform::TCustomControl {
public:
    // Opens a menu at a point in screen coordinates.
    using TPopupOpener = std::function<void(platform::TPoint screenPos)>;

    explicit TAsSpeedButton(platform::TWinControl* parent = nullptr);
    ~TAsSpeedButton() override;

    platform::TAlignment Alignment() const { return alignment_; }
    void SetAlignment(platform::TAlignment a);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool on) { allowAllUp_ = on; }
    const std::string& Caption() const { return caption(); }
    void SetCaption(const std::string& caption) { setCaption(caption); }
    // With ParentColor on (the default) the colour of a parent panel is used.
    platform::TColor Color() const;
    void SetColor(platform::TColor c);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool on);
    platform::TColor ColorWhenDown() const { return colorWhenDown_; }
    void SetColorWhenDown(platform::TColor c);
    bool Down() const { return down_; }
    void SetDown(bool down);
    bool Flat() const { return flat_; }
    void SetFlat(bool on);
    const platform::TBitmap& Glyph() const { return glyph_; }
    // Copies the bitmap and takes one image per square of its height; none empties the glyph.
    void SetGlyph(const platform::TBitmap* glyph);
    void SetGlyph(const platform::TBitmap& glyph) { SetGlyph(&glyph); }
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int index);
    platform::TColor HotTrackColor() const { return hotTrackColor_; }
    void SetHotTrackColor(platform::TColor c) { hotTrackColor_ = c; }
    TAsButtonLayout Layout() const { return layout_; }
    void SetLayout(TAsButtonLayout l);
    platform::TColor LightColor() const { return lightColor_; }
    void SetLightColor(platform::TColor c);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int n);
    platform::TColor ShadowColor() const { return shadowColor_; }
    void SetShadowColor(platform::TColor c);
    TAsButtonStyle Style() const { return style_; }
    // Styles other than bsNormal need more than 8 bits per pixel (not checked while designing).
    void SetStyle(TAsButtonStyle s);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    platform::TFont Font() const { return font(); }
    void SetFont(const platform::TFont& font) { setFont(font); }

    // The popup menu: a menu of the platform, or any menu the form opens through a callback.
    void SetPopupMenu(platform::TPopupMenu* menu);
    void SetPopupOpener(TPopupOpener opener);
    bool HasPopupMenu() const;

    bool Designing() const { return designing_; }
    void SetDesigning(bool on) { designing_ = on; }
    bool Loading() const { return loading_; }
    void SetLoading(bool on) { loading_ = on; }

    // True while the mouse is over the button ("hot").
    bool MouseInside() const { return mouseInside_; }

    platform::TNotifyEvent OnMouseEnter;
    platform::TNotifyEvent OnMouseExit;

    // The user's actions; a real mouse and keyboard arrive here too.
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(platform::TMouseButton button, platform::TShiftState shift, int x,
                   int y) override;
    void MouseUp(platform::TMouseButton button, platform::TShiftState shift, int x, int y) override;
    // Opens the popup menu (if any) at the lower left corner, then calls OnClick.
    void Click() override;
    // The user's click from code: pressed (which releases the other buttons of its group),
    // released, then the click.
    void click() override;
    // A typed character; true when it was the caption's accelerator and the button took it.
    bool DialogChar(char32_t key) override;

    // The drawing routine onto any canvas of the button's size.
    void DrawButton(platform::TCanvas& canvas, bool transparent);

    // Nothing while loading or hidden; otherwise the drawing routine.
    void Paint(platform::TCanvas& canvas) override;

protected:
    void applyCaption() override;
    void applyFont() override;
    void applyColor() override;
    // An opaque button appears in one copy.
    bool paintBuffered() const override { return !transparent_ && style_ != bsModern; }
    bool ContextPopup(int x, int y) override;
    void EnabledChanged() override { repaintButton(); }

private:
    void repaintButton();
    // At (x, y) of the button.
    void openPopup(int x, int y);

    platform::TAlignment alignment_ = platform::TAlignment::Left;
    bool allowAllUp_ = false;
    platform::TColor color_;
    bool parentColor_ = true;
    platform::TColor colorWhenDown_;
    bool down_ = false;
    bool flat_ = false;
    platform::TBitmap glyph_;
    int groupIndex_ = 0;
    platform::TColor hotTrackColor_;
    TAsButtonLayout layout_ = blGlyphLeft;
    platform::TColor lightColor_;
    int numGlyphs_ = 0;
    platform::TColor shadowColor_;
    TAsButtonStyle style_ = bsNormal;
    bool transparent_ = false;
    TPopupOpener popupOpener_;
    bool designing_ = false;
    bool loading_ = false;
    bool mouseInside_ = false;
};

}  // namespace components
