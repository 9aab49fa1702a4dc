#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "components/ComponentsApi.h"
#include "platform/canvas/Canvas.h"

class QMenu;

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
// same parent, and an optional popup menu opened below it on click.
class COMPONENTS_API TAsSpeedButton : public QWidget {
    Q_OBJECT

public:
    // Opens a menu at a point in screen coordinates.
    using TPopupOpener = std::function<void(QPoint screenPos)>;

    explicit TAsSpeedButton(QWidget* parent = nullptr);
    ~TAsSpeedButton() override;

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool on) { allowAllUp_ = on; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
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
    const platform::TFont& Font() const { return font_; }
    void SetFont(const platform::TFont& font);
    std::string Hint() const;
    void SetHint(const std::string& hint);

    // The popup menu: a Qt menu, or any menu the form opens through a callback.
    void SetPopupMenu(QMenu* menu);
    void SetPopupOpener(TPopupOpener opener);
    bool HasPopupMenu() const;

    bool Designing() const { return designing_; }
    void SetDesigning(bool on) { designing_ = on; }
    bool Loading() const { return loading_; }
    void SetLoading(bool on) { loading_ = on; }

    // True while the mouse is over the button ("hot").
    bool MouseInside() const { return mouseInside_; }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // The user's actions; the Qt events of a real mouse and keyboard arrive here too.
    void mouseEnter();
    void mouseLeave();
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // Opens the popup menu (if any) at the lower left corner, then calls OnClick.
    void Click();
    // A typed character; true when it was the caption's accelerator and the button took it.
    bool DialogChar(char32_t key);

    // The drawing routine onto any canvas of the button's size.
    void DrawButton(platform::TCanvas& canvas, bool transparent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void repaintButton();
    bool visibleProperty() const;
    void grabAccelerator();

    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool allowAllUp_ = false;
    std::string caption_;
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
    platform::TFont font_;
    TPopupOpener popupOpener_;
    QPointer<QMenu> popupMenu_;
    bool designing_ = false;
    bool loading_ = false;
    bool mouseInside_ = false;
    bool clickPending_ = false;
    int shortcutId_ = 0;
};

}  // namespace components
