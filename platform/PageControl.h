#pragma once

#include <vector>

#include "platform/WinControl.h"

class QTabBar;

namespace platform {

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

}  // namespace platform
