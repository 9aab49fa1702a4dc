#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Api.h"
#include "platform/Graphics.h"

class QWidget;
class QObject;
class QEvent;
class QTabBar;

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

// A control that holds other controls and lays them out by align and anchors.
class PLATFORM_API TWinControl : public TControl {
public:
    TWinControl(TWinControl* parent, QWidget* widget);
    // A plain container.
    explicit TWinControl(TWinControl* parent);
    ~TWinControl() override;

    int controlCount() const { return static_cast<int>(children_.size()); }
    TControl* control(int index) const { return children_.at(static_cast<size_t>(index)); }
    // Searches the children, then their children, by name.
    TControl* findControl(const std::string& name) const;

    // The area children are aligned in, in this control's coordinates.
    virtual TRect clientRect() const;
    int clientWidth() const { return clientRect().width(); }
    int clientHeight() const { return clientRect().height(); }

    // Places aligned and anchored children; runs on every size change.
    virtual void realign();

protected:
    friend class TControl;
    // Children whose geometry this control manages itself (pages of a page control).
    virtual bool placesChild(const TControl*) const { return true; }

private:
    void addChild(TControl* c);
    void removeChild(TControl* c);
    std::vector<TControl*> children_;
    bool realigning_ = false;
};

enum class TBevel { None, Lowered, Raised };

// A panel: a container with an optional bevel and a centred caption.
class PLATFORM_API TPanel : public TWinControl {
public:
    explicit TPanel(TWinControl* parent);
    TBevel bevelOuter() const { return bevelOuter_; }
    void setBevelOuter(TBevel b);
    int bevelWidth() const { return bevelWidth_; }
    void setBevelWidth(int w);
    TRect clientRect() const override;

private:
    TBevel bevelOuter_ = TBevel::Raised;
    int bevelWidth_ = 1;
};

class PLATFORM_API TLabel : public TControl {
public:
    explicit TLabel(TWinControl* parent);
    bool transparent() const { return transparent_; }
    void setTransparent(bool t);
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool a);
    bool wordWrap() const;
    void setWordWrap(bool w);
    // A caption wider than the label ends in "…" and shows whole in the tooltip.
    bool ellipsis() const { return ellipsis_; }
    void setEllipsis(bool e);
    // The text on the screen (the caption, or its shortened form).
    std::string shownText() const;

protected:
    void applyCaption() override;
    void applyFont() override;
    void applyColor() override;

private:
    friend class LabelResizeFilter;
    void fitText();
    void elide();
    bool transparent_ = false;
    bool autoSize_ = true;
    bool ellipsis_ = false;
};

enum class TModalResult : int {
    None = 0,
    OK = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7
};

class PLATFORM_API TButton : public TControl {
public:
    explicit TButton(TWinControl* parent);
    bool flat() const;
    void setFlat(bool f);
    // Clicking the button of a modal form closes it with this result.
    TModalResult modalResult = TModalResult::None;
    void click() override;
    // The default button of its panel or form: Return there presses it.
    bool isDefault() const;
    void setDefault(bool d);

protected:
    void applyCaption() override;
};

class PLATFORM_API TEdit : public TControl {
public:
    explicit TEdit(TWinControl* parent);
    std::string text() const;
    void setText(const std::string& text);
    bool readOnly() const;
    void setReadOnly(bool r);
    TNotifyEvent OnChange;
};

enum class TScrollStyle { None, Horizontal, Vertical, Both };

class PLATFORM_API TMemo : public TControl {
public:
    explicit TMemo(TWinControl* parent);
    std::string text() const;
    // Lines may be separated by LF or CR LF.
    void setText(const std::string& text);
    std::vector<std::string> lines() const;
    bool readOnly() const;
    void setReadOnly(bool r);
    TScrollStyle scrollBars() const { return scrollBars_; }
    void setScrollBars(TScrollStyle s);
    bool wordWrap() const;
    void setWordWrap(bool w);
    TNotifyEvent OnChange;

private:
    TScrollStyle scrollBars_ = TScrollStyle::None;
};

class PLATFORM_API TCheckBox : public TControl {
public:
    explicit TCheckBox(TWinControl* parent);
    bool checked() const;
    // Fires OnClick when the state changes, as a click does.
    void setChecked(bool c);
    void click() override;

protected:
    void applyCaption() override;
};

class PLATFORM_API TMonthCalendar : public TControl {
public:
    explicit TMonthCalendar(TWinControl* parent);
    std::chrono::year_month_day date() const;
    void setDate(std::chrono::year_month_day d);
    // The user picks a day: sets the date and fires OnClick.
    void pickDate(std::chrono::year_month_day d);
    static std::chrono::year_month_day today();
};

class PLATFORM_API TSpinEdit : public TControl {
public:
    explicit TSpinEdit(TWinControl* parent);
    int value() const;
    void setValue(int v);
    // 0 for both limits means no limit.
    int minValue() const { return min_; }
    int maxValue() const { return max_; }
    void setMinValue(int v);
    void setMaxValue(int v);
    int increment() const;
    void setIncrement(int v);
    TNotifyEvent OnChange;

private:
    void applyRange();
    int min_ = 0;
    int max_ = 0;
};

class TTabSheet;

// Pages on top of each other; the tabs can be hidden, then code switches pages by index.
class PLATFORM_API TPageControl : public TWinControl {
public:
    explicit TPageControl(TWinControl* parent);
    ~TPageControl() override;

    int pageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* page(int index) const;
    int activePageIndex() const { return active_; }
    void setActivePageIndex(int index);
    TTabSheet* activePage() const { return page(active_); }
    void setActivePage(TTabSheet* sheet);

    bool showTabs() const { return showTabs_; }
    void setShowTabs(bool show);
    int tabHeight() const { return tabHeight_; }
    void setTabHeight(int h);

    // Fires after the active page changed through the tabs or by code.
    TNotifyEvent OnChange;

    TRect clientRect() const override;
    void realign() override;

protected:
    bool placesChild(const TControl* c) const override;

private:
    friend class TTabSheet;
    void addPage(TTabSheet* sheet);
    void removePage(TTabSheet* sheet);
    void syncTabs();
    std::vector<TTabSheet*> pages_;
    int active_ = -1;
    bool showTabs_ = true;
    int tabHeight_ = 20;
    QTabBar* tabBar_ = nullptr;
};

// A page of a page control, or a plain container when its parent is no page control.
class PLATFORM_API TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TWinControl* parent);
    ~TTabSheet() override;
    TPageControl* pageControl() const { return pageControl_; }
    int pageIndex() const;
    bool tabVisible() const { return tabVisible_; }
    void setTabVisible(bool v);

protected:
    void applyCaption() override;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
};

}  // namespace platform
