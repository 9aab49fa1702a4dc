#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/Api.h"
#include "platform/Graphics.h"

class QWidget;
class QObject;
class QEvent;

namespace platform {

// Root of everything that can be the sender of a notification.
class PLATFORM_API TObject {
public:
    virtual ~TObject();
};

using TNotifyEvent = std::function<void(TObject* sender)>;

class TWinControl;
class TPopupMenu;

enum class TAlign { None, Top, Bottom, Left, Right, Client };
// How a text lies across its space.
enum class TAlignment { Left, Center, Right };

using TAnchors = unsigned;
constexpr TAnchors akLeft = 1;
constexpr TAnchors akTop = 2;
constexpr TAnchors akRight = 4;
constexpr TAnchors akBottom = 8;

// Creates a control's widget; the Qt application must exist before the first widget,
// and a control may be the first object a process creates.
PLATFORM_API void ensureQtAppForWidgets();
template <class W, class... Args>
W* newWidget(Args&&... args) {
    ensureQtAppForWidgets();
    return new W(std::forward<Args>(args)...);
}

// A control of the window: a QWidget with the properties the window code sets.
// The parent owns its child controls and frees them, last created first. Any QWidget
// can be hosted: the control takes ownership of the widget it is given.
class PLATFORM_API TControl : public TObject {
public:
    TControl(TWinControl* parent, QWidget* widget);
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    QWidget* widget() const { return widget_; }

    const std::string& name() const { return name_; }
    void setName(const std::string& name);

    TWinControl* parent() const { return parent_; }
    // Moves the control (and its ownership) to another parent; none makes it a window.
    virtual void setParent(TWinControl* parent);

    bool visible() const { return visible_; }
    virtual void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    // Visible itself and every parent up to the window.
    bool showing() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    std::intptr_t tag() const { return tag_; }
    void setTag(std::intptr_t tag) { tag_ = tag; }

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption);

    const std::string& hint() const { return hint_; }
    void setHint(const std::string& hint);

    int left() const { return bounds_.Left; }
    int top() const { return bounds_.Top; }
    int width() const { return bounds_.width(); }
    int height() const { return bounds_.height(); }
    const TRect& boundsRect() const { return bounds_; }
    void setBounds(int left, int top, int width, int height);
    void setLeft(int v) { setBounds(v, top(), width(), height()); }
    void setTop(int v) { setBounds(left(), v, width(), height()); }
    void setWidth(int v) { setBounds(left(), top(), v, height()); }
    void setHeight(int v) { setBounds(left(), top(), width(), v); }

    TAlign align() const { return align_; }
    void setAlign(TAlign align);
    TAnchors anchors() const { return anchors_; }
    void setAnchors(TAnchors anchors);

    TColor color() const { return color_; }
    void setColor(TColor color);

    // The control's font; without one of its own it uses its parent's.
    TFont font() const;
    void setFont(const TFont& font);
    bool parentFont() const { return !ownFont_; }

    TPopupMenu* popupMenu() const { return popupMenu_; }
    void setPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }

    // What a right click at (x, y) in control coordinates does: opens the context menu.
    void contextPopup(int x, int y);

    TNotifyEvent OnClick;
    // Fires OnClick with this control as sender, as a mouse click does.
    virtual void click();

    void bringToFront();

    // Whether the parent frees this control with itself; forms belong to their creator.
    virtual bool ownedByParent() const { return true; }

protected:
    // Called for captions, fonts and colours so subclasses apply them to their widgets.
    virtual void applyCaption();
    virtual void applyFont();
    virtual void applyColor();
    virtual void boundsChanged() {}
    // Every event of the widget passes here first (forms use show, hide and activation).
    virtual void widgetEvent(QEvent* e);
    // Set by widgetEvent when the widget must not see the event itself.
    bool eatEvent_ = false;

private:
    friend class TWinControl;
    friend class ControlFilter;
    friend class TPageControl;
    void placeAt(const TRect& r);
    void rememberAnchorMargins();
    void applyGeometry();

    QWidget* widget_;
    QObject* filter_ = nullptr;
    TWinControl* parent_ = nullptr;
    std::string name_;
    std::string caption_;
    std::string hint_;
    bool visible_ = true;
    bool enabled_ = true;
    std::intptr_t tag_ = 0;
    TRect bounds_;
    TAlign align_ = TAlign::None;
    TAnchors anchors_ = akLeft | akTop;
    // Distances kept by the anchors: to the right and bottom edges, or, without the
    // opposite anchor, the centre as a fraction of the parent.
    int marginRight_ = 0;
    int marginBottom_ = 0;
    double centreX_ = 0.5;
    double centreY_ = 0.5;
    TColor color_ = clDefault;
    TFont font_;
    bool ownFont_ = false;
    TPopupMenu* popupMenu_ = nullptr;
};

}  // namespace platform
