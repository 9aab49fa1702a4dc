#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ControlGuard.h"
#include "platform/Controls.h"

class QMenu;
class QAction;

namespace platform {

class TPopupMenu;

class PLATFORM_API TMenuItem : public TObject {
public:
    TPopupMenu* menu() const { return menu_; }
    bool isSeparator() const { return separator_; }
    const std::string& name() const { return name_; }
    void setName(const std::string& n) { name_ = n; }
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& c);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool checked() const { return checked_; }
    void setChecked(bool c);
    std::intptr_t tag() const { return tag_; }
    void setTag(std::intptr_t t) { tag_ = t; }
    int imageIndex = -1;

    TNotifyEvent OnClick;
    // The user chooses the item: the menu closes, then OnClick fires (nothing when the item
    // is hidden or disabled, which the user cannot choose).
    void click();

private:
    friend class TPopupMenu;
    TMenuItem(TPopupMenu* menu, bool separator);
    void sync();
    TPopupMenu* menu_;
    bool separator_;
    std::string name_;
    std::string caption_;
    bool visible_ = true;
    bool enabled_ = true;
    bool checked_ = false;
    std::intptr_t tag_ = 0;
    QAction* action_ = nullptr;
};

// A context menu. OnPopup fires each time it is about to open, before the items are shown,
// so a handler can change captions, visibility and enabled state.
class PLATFORM_API TPopupMenu : public TObject {
public:
    TPopupMenu();
    ~TPopupMenu() override;

    TMenuItem* addItem(const std::string& caption = {});
    TMenuItem* addSeparator();
    int count() const { return static_cast<int>(items_.size()); }
    TMenuItem* item(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    TMenuItem* findItem(const std::string& name) const;
    // Items the user sees (visible, separators included), in order.
    std::vector<TMenuItem*> shownItems() const;

    // Opens the menu at screen position (x, y): OnPopup, then the menu shows.
    void popup(int x, int y);
    bool isOpen() const;
    void closeMenu();
    // The control whose context menu opened it last; none when opened otherwise.
    TControl* popupComponent() const { return popupGuard_ ? popupComponent_ : nullptr; }
    void setPopupComponent(TControl* c);

    TNotifyEvent OnPopup;

    QMenu* qmenu() const { return menu_.get(); }

private:
    std::vector<std::unique_ptr<TMenuItem>> items_;
    std::unique_ptr<QMenu> menu_;
    TControl* popupComponent_ = nullptr;
    // Gone with the control, so a freed control is never handed out.
    TControlGuard popupGuard_;
};

}  // namespace platform
