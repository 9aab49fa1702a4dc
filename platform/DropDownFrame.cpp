#include "platform/DropDownFrame.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/TreeList.h"

namespace platform {

DropDownFrame::DropDownFrame(TTreeList* tree) : QFrame(nullptr, Qt::Popup), tree_(tree) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    list_ = new QListWidget(this);
    list_->setFrameStyle(QFrame::NoFrame);
    list_->installEventFilter(this);
    QObject::connect(list_, &QListWidget::itemClicked,
                     [this](QListWidgetItem* i) { tree_->takePickEntry(list_->row(i)); });
}

void DropDownFrame::watch(QWidget* panel) {
    for (const auto& w : watched_)
        if (w) w->removeEventFilter(this);
    watched_.clear();
    QWidget* first = nullptr;
    QList<QWidget*> all = panel->findChildren<QWidget*>();
    all.prepend(panel);
    for (QWidget* w : all) {
        w->installEventFilter(this);
        watched_.append(w);
        if (!first && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this))
            first = w;
    }
    if (first) first->setFocus(Qt::PopupFocusReason);
}

bool DropDownFrame::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (o == list_) return listKey(k);
    if (auto* w = qobject_cast<QWidget*>(o)) return panelKey(w, k);
    return false;
}

bool DropDownFrame::listKey(QKeyEvent* k) {
    switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            tree_->takePickEntry(list_->currentRow());
            return true;
        case Qt::Key_Escape:
            tree_->closeUp(false);
            return true;
        case Qt::Key_F4:
            tree_->closeUp(false);
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            tree_->closeUp(false);
            tree_->navigateTab(k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
            return true;
        default:
            break;
    }
    const QString text = k->text();
    if (text.isEmpty() || !text.at(0).isPrint() ||
        (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;  // moving keys: the list's own
    // A character jumps to the first entry it starts; again, to the next such entry.
    const int n = list_->count();
    const int current = list_->currentRow();
    const bool again =
        current >= 0 && list_->item(current)->text().startsWith(text, Qt::CaseInsensitive);
    for (int step = 0; step < n; ++step) {
        const int i = again ? (current + 1 + step) % n : step;
        if (list_->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
            list_->setCurrentRow(i);
            break;
        }
    }
    return true;
}

bool DropDownFrame::panelKey(QWidget* w, QKeyEvent* k) {
    switch (k->key()) {
        case Qt::Key_Escape:
            tree_->editorEscape();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            if (qobject_cast<QPushButton*>(w)) return false;  // a focused button takes it
            // The panel's default button confirms, as a dialog's does.
            for (const auto& x : watched_)
                if (auto* b = qobject_cast<QPushButton*>(x.data()); b && b->isDefault()) {
                    b->click();
                    return true;
                }
            tree_->closeUp(true);
            tree_->closeEditor();
            return true;
        }
        default:
            return false;
    }
}

void DropDownFrame::hideEvent(QHideEvent* e) {
    QFrame::hideEvent(e);
    for (const auto& w : watched_)
        if (w) w->removeEventFilter(this);
    watched_.clear();
    // Closed by a click outside or Escape rather than by the tree: no choice.
    if (tree_->droppedDown_) tree_->closeUp(false);
}

}  // namespace platform
