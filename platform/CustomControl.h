#pragma once

#include <functional>

#include "platform/Controls.h"
#include "platform/ShiftState.h"
#include "platform/canvas/Canvas.h"

namespace platform {

enum class TMouseButton { Left, Right, Middle };

// Mouse notifications; X and Y are in the control's coordinates.
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

class TCustomSurface;

// A control that draws itself through a canvas and takes the mouse and its accelerator
// itself. Subclasses override the virtual operations; the surface calls them for a real
// user's mouse and keys as for a test's events.
//
// A press of the left button followed by its release over the control is a click: Click
// runs before MouseUp. A double click is no click.
class PLATFORM_API TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TWinControl* parent);
    ~TCustomControl() override;

    // Paints later, with the other pending paints.
    void invalidate();
    // Paints at once.
    void repaint();
    // A point of the control in screen coordinates.
    TPoint clientToScreen(TPoint p) const;
    // Enabled itself and every parent.
    bool enabledInWindow() const;
    // Shown on the screen: visible itself and every parent up to a shown window.
    bool onScreen() const;

    // The character typed with Alt that reaches DialogChar while the window is active; 0
    // takes none.
    void setAccelerator(char32_t key);
    char32_t accelerator() const { return accelerator_; }

    // A character typed as an accelerator; true when the control took it.
    virtual bool DialogChar(char32_t key);

    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnDblClick;

protected:
    // The client area's content; the canvas origin is the client area's top-left corner and
    // drawing is cut to it.
    virtual void Paint(TCanvas& canvas);
    // Width of the frame around the client area, painted by PaintFrame over the whole
    // control.
    virtual int frameWidth() const { return 0; }
    virtual void PaintFrame(TCanvas&) {}
    // Paints into an off-screen image first, then copies it in one piece (no flicker).
    virtual bool paintBuffered() const { return false; }

    // Fire OnMouseDown, OnMouseUp and OnMouseMove.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    // The left button clicked: fires OnClick.
    virtual void Click();
    // The left button double-clicked: fires OnDblClick.
    virtual void DblClick();
    // The context menu asked for at (x, y); false leaves it to the parent. By default the
    // control's popup menu opens.
    virtual bool ContextPopup(int x, int y);
    virtual void EnabledChanged() {}
    // A child was shown, hidden or resized.
    virtual void ChildLayoutChanged() {}
    // Tells the widget toolkit where the children's area starts on every side.
    void setClientInset(int inset);

    void widgetEvent(QEvent* e) override;

private:
    friend class TCustomSurface;
    TCustomSurface* surface() const;
    void paintSurface();

    char32_t accelerator_ = 0;
    int shortcutId_ = 0;
    bool clicking_ = false;
};

}  // namespace platform
