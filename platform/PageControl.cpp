#include "platform/PageControl.h"

#include <QTabBar>
#include <algorithm>

#include "platform/ControlGeometry.h"
#include "platform/QtText.h"
#include "platform/TabSheet.h"

namespace platform {

// ---- TPageControl

TPageControl::TPageControl(TWinControl* parent) : TWinControl(parent, newWidget<QWidget>()) {
    tabBar_ = new QTabBar(widget());
    tabBar_->setDrawBase(true);
    tabBar_->setExpanding(false);
    QObject::connect(tabBar_, &QTabBar::currentChanged, [this](int tab) {
        if (tab >= 0) setActivePageIndex(tabBar_->tabData(tab).toInt());
    });
    setBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl() {
    // The sheets go with the children; they must not call back into a half-gone control.
    for (auto* p : pages_) p->pageControl_ = nullptr;
    pages_.clear();
}

TTabSheet* TPageControl::page(int index) const {
    return index >= 0 && index < pageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

void TPageControl::setActivePageIndex(int index) {
    if (index < -1 || index >= pageCount()) return;
    if (index == active_) return;
    active_ = index;
    realign();
    syncTabs();
    if (OnChange) OnChange(this);
}

void TPageControl::setActivePage(TTabSheet* sheet) {
    auto it = std::find(pages_.begin(), pages_.end(), sheet);
    if (it != pages_.end()) setActivePageIndex(static_cast<int>(it - pages_.begin()));
}

void TPageControl::setShowTabs(bool show) {
    showTabs_ = show;
    realign();
}

void TPageControl::setTabHeight(int h) {
    tabHeight_ = std::max(0, h);
    realign();
}

TRect TPageControl::clientRect() const {
    const int th = showTabs_ ? tabHeight_ : 0;
    return ltwh(0, th, width(), height() - th);
}

bool TPageControl::placesChild(const TControl* c) const {
    return std::find(pages_.begin(), pages_.end(), c) == pages_.end();
}

void TPageControl::realign() {
    tabBar_->setVisible(showTabs_);
    if (showTabs_) tabBar_->setGeometry(0, 0, width(), tabHeight_);
    const TRect cr = clientRect();
    for (int i = 0; i < pageCount(); ++i) {
        auto* p = pages_[static_cast<size_t>(i)];
        p->placeAt(cr);
        p->widget()->setVisible(i == active_);
    }
    TWinControl::realign();
}

void TPageControl::addPage(TTabSheet* sheet) {
    pages_.push_back(sheet);
    if (active_ < 0) active_ = 0;
    syncTabs();
    realign();
}

void TPageControl::removePage(TTabSheet* sheet) {
    auto it = std::find(pages_.begin(), pages_.end(), sheet);
    if (it == pages_.end()) return;
    const int index = static_cast<int>(it - pages_.begin());
    pages_.erase(it);
    if (active_ >= pageCount())
        active_ = pageCount() - 1;
    else if (index < active_)
        --active_;
    syncTabs();
    realign();
}

void TPageControl::syncTabs() {
    const QSignalBlocker block(tabBar_);
    while (tabBar_->count() > 0) tabBar_->removeTab(0);
    for (int i = 0; i < pageCount(); ++i) {
        const int tab = tabBar_->addTab(qs(pages_[static_cast<size_t>(i)]->caption()));
        tabBar_->setTabData(tab, i);
        tabBar_->setTabVisible(tab, pages_[static_cast<size_t>(i)]->tabVisible());
        if (i == active_) tabBar_->setCurrentIndex(tab);
    }
}

}  // namespace platform
