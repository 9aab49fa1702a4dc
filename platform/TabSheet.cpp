/*
 * Ties a page to its page control: the sheet enters itself on construction, leaves on destruction,
 * and asks for a tab refresh when its caption or visibility changes.
 */
#include "platform/TabSheet.h"

#include <QTabBar>
#include <algorithm>

#include "platform/PageControl.h"
#include "platform/QtText.h"

namespace platform {

// ---- TTabSheet

TTabSheet::TTabSheet(TWinControl* parent) : TWinControl(parent) {
    if (auto* pc = dynamic_cast<TPageControl*>(parent)) {
        pageControl_ = pc;
        pc->addPage(this);
    }
}

TTabSheet::~TTabSheet() {
    if (pageControl_) pageControl_->removePage(this);
}

// Looked up on each call instead of stored, so it follows any change of order.
int TTabSheet::pageIndex() const {
    if (!pageControl_) return -1;
    for (int i = 0; i < pageControl_->pageCount(); ++i)
        if (pageControl_->page(i) == this) return i;
    return -1;
}

void TTabSheet::setTabVisible(bool v) {
    tabVisible_ = v;
    if (pageControl_) pageControl_->syncTabs();
}

void TTabSheet::applyCaption() {
    if (pageControl_) pageControl_->syncTabs();
}

}  // namespace platform
