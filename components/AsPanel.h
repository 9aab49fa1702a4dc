#pragma once

#include <string>

#include "components/ComponentsApi.h"
#include "platform/Controls.h"
#include "platform/CustomControl.h"
#include "platform/Form.h"
#include "platform/canvas/Canvas.h"

namespace components {

enum TAsGradientDirection { gdHorizontal, gdVertical };

// Two-colour fill of r, one strip of one pixel per step across (gdHorizontal) or down
// (gdVertical). The second half is steeper than the first: halfway it has moved 37.5 %.
COMPONENTS_API void FillGradient(platform::TCanvas& canvas, const platform::TRect& r,
                                 platform::TColor from, platform::TColor to,
                                 TAsGradientDirection direction);

// What the panel asks of its window: border, class styles and the class name.
struct TCreateParams {
    bool ThinBorder = false;  // one-pixel frame
    bool ClientEdge = false;  // sunken 3-D edge of two pixels
    bool HRedraw = true;      // redraw everything on a change of width
    bool VRedraw = true;      // ... and of height
    std::string WinClassName;
};

// The container behind the window's background, bars and side panels: a plain or gradient
// fill, an optional border, children inset by BorderWidth, and a dock site that sizes itself
// to a docked client. Align, Color, OnClick and the children are the control's own.
class COMPONENTS_API TAsPanel : public platform::TCustomControl {
public:
    static constexpr const char* kWinClassName = "Afx:400000:29:9:715572:0";

    explicit TAsPanel(platform::TWinControl* parent = nullptr);
    ~TAsPanel() override;

    platform::TColor Color() const { return color(); }
    void SetColor(platform::TColor c) { setColor(c); }
    platform::TColor ColorTo() const { return colorTo_; }
    void SetColorTo(platform::TColor c);
    TAsGradientDirection GradientDirection() const { return direction_; }
    void SetGradientDirection(TAsGradientDirection d);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int w);
    // Has no value of its own: reading gives BorderWidth, writing sets it.
    int BevelWidth() const { return borderWidth_; }
    void SetBevelWidth(int w) { SetBorderWidth(w); }
    // Single gives the panel its border; the styles that only forms know count as none.
    platform::TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(platform::TBorderStyle s);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool on);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    bool UseDockManager() const { return useDockManager_; }
    void SetUseDockManager(bool on) { useDockManager_ = on; }
    bool DockSite() const { return dockSite_; }
    void SetDockSite(bool on) { dockSite_ = on; }

    platform::TNotifyEvent OnPaint;
    platform::TNotifyEvent OnResize;

    TCreateParams CreateParams() const;
    // Width of the window border around the client area (0, 1 or 2 pixels).
    int borderSize() const;
    // The client area in its own coordinates (inside the window border).
    platform::TRect ClientRect() const;
    // The area children are placed in: the given rectangle shrunk by BorderWidth on every side.
    platform::TRect AdjustClientRect(platform::TRect r) const;
    // New size for AutoSize from the visible children; false while a client is being docked in.
    bool CanAutoSize(int& newWidth, int& newHeight) const;
    // The panel always counts as a tool control.
    bool IsToolControl() const { return !locked_; }

    // Paints the client area; the canvas origin is the client area's top-left corner.
    void Paint(platform::TCanvas& canvas) override;
    // The canvas of the paint in progress (for OnPaint), none outside a paint.
    platform::TCanvas* Canvas() const { return canvas_; }

    // Docks client into the panel, where it fills the child area. With AutoSize on, an empty
    // side of an aligned panel first takes the client's size. The panel itself or one of its
    // ancestors is no client: nothing happens.
    void DockDrop(platform::TControl* client);
    platform::TControl* DockClient() const;

    // Children are aligned inside the border and BorderWidth.
    platform::TRect clientRect() const override;
    void realign() override;

protected:
    void applyColor() override;
    void boundsChanged() override;
    int frameWidth() const override { return borderSize(); }
    void PaintFrame(platform::TCanvas& canvas) override;
    void ChildLayoutChanged() override { doAutoSize(); }

private:
    void updateMargins();
    void layoutDockClient();
    void dockIn(platform::TControl* client);
    void doAutoSize();

    platform::TColor colorTo_;
    TAsGradientDirection direction_ = gdHorizontal;
    int borderWidth_ = 0;
    platform::TBorderStyle borderStyle_ = platform::TBorderStyle::None;
    bool ctl3D_ = true;
    bool autoSize_ = false;
    bool useDockManager_ = true;
    bool dockSite_ = false;
    bool docking_ = false;
    bool locked_ = false;
    bool sizing_ = false;
    platform::TControl* dockClient_ = nullptr;
    platform::TCanvas* canvas_ = nullptr;
};

}  // namespace components
