/*
 * Builds popup menus on top of QMenu. Each item stores its own state and copies it to its QAction
 * through sync(). A user's choice arrives through the action's triggered signal and ends in
 * click(), the same method code can call directly, so both obey the same checks.
 */
#include "platform/Menus.h"

#include <QAction>
#include <QMenu>

#include "platform/Framework.h"
#include "platform/QtText.h"

namespace platform {

TMenuItem::TMenuItem(TPopupMenu* menu, bool separator) : menu_(menu), separator_(separator) {
    action_ = new QAction(menu->qmenu());
    action_->setSeparator(separator);
    QObject::connect(action_, &QAction::triggered, [this] { click(); });
    menu->qmenu()->addAction(action_);
}

void TMenuItem::sync() {
    action_->setText(qs(caption_));
    action_->setVisible(visible_);
    action_->setEnabled(enabled_);
    // Checkable goes first, since Qt ignores setChecked(true) on an action that is not checkable.
    action_->setCheckable(checked_);
    action_->setChecked(checked_);
}

void TMenuItem::setCaption(const std::string& c) {
    caption_ = c;
    sync();
}

void TMenuItem::setVisible(bool v) {
    visible_ = v;
    sync();
}

void TMenuItem::setEnabled(bool e) {
    enabled_ = e;
    sync();
}

void TMenuItem::setChecked(bool c) {
    checked_ = c;
    sync();
}

void TMenuItem::click() {
    if (separator_ || !visible_ || !enabled_) return;
    // The menu is closed before the handler runs, so it is not left open over whatever the handler
    // shows.
    menu_->closeMenu();
    if (OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu() {
    // Qt needs its application object before the first widget is made.
    TApplication::ensureQtApp();
    menu_ = std::make_unique<QMenu>();
}

TPopupMenu::~TPopupMenu() {
    // Items go while the QMenu that is parent to their actions still exists.
    items_.clear();
    menu_.reset();
}

TMenuItem* TPopupMenu::addItem(const std::string& caption) {
    items_.push_back(std::unique_ptr<TMenuItem>(new TMenuItem(this, false)));
    items_.back()->setCaption(caption);
    // The pointer stays valid as more items are added, because the vector holds owning pointers
    // and not the items.
    return items_.back().get();
}

TMenuItem* TPopupMenu::addSeparator() {
    items_.push_back(std::unique_ptr<TMenuItem>(new TMenuItem(this, true)));
    return items_.back().get();
}

// The first match wins when names repeat; null when none fits.
TMenuItem* TPopupMenu::findItem(const std::string& name) const {
    for (const auto& i : items_)
        if (i->name() == name) return i.get();
    return nullptr;
}

std::vector<TMenuItem*> TPopupMenu::shownItems() const {
    std::vector<TMenuItem*> out;
    for (const auto& i : items_)
        if (i->visible()) out.push_back(i.get());
    return out;
}

void TPopupMenu::popup(int x, int y) {
    // Runs first, so the handler can still change items before they are shown.
    if (OnPopup) OnPopup(this);
    // Not exec(): the menu stays open without a nested event loop, so callers and tests
    // go on at once and choose an item with TMenuItem::click.
    menu_->popup(QPoint(x, y));
}

void TPopupMenu::setPopupComponent(TControl* c) {
    popupComponent_ = c;
    popupGuard_.reset(c);
}

bool TPopupMenu::isOpen() const {
    return menu_->isVisible();
}

void TPopupMenu::closeMenu() {
    menu_->hide();
}

}  // namespace platform
