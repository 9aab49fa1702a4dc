/*
 * Builds toolbars from items that each wrap a QAction, with an editor or label widget for some
 * kinds. An item keeps its caption, hint, picture and state in fields; the setters for these
 * change a field and call sync, which writes the state to Qt. Texts and numbers entered by the
 * user stay in the editor widgets and are read from there. The toolbar owns its items but only
 * points to the image list, and a dock stretches its full-size toolbars to its own width.
 */
#include "platform/Toolbar.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QStringListModel>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include "platform/QtText.h"
#include "platform/canvas/QtCanvas.h"

namespace platform {

// ---- TImageList

TImageList::TImageList(int width, int height) : width_(width), height_(height) {}

TImageList::~TImageList() = default;

int TImageList::add(const QImage& image) {
    // Pictures are only ever appended, so an index stays valid as long as the list does.
    images_.push_back(std::make_unique<QImage>(image));
    return count() - 1;
}

int TImageList::add(const TBitmap& bitmap, TColor transparent) {
    return add(canvas::imageFromBitmap(bitmap, transparent));
}

int TImageList::addFile(const std::string& path) {
    QImage image;
    if (!image.load(qs(path))) return -1;
    return add(image);
}

QIcon TImageList::icon(int index) const {
    // The index -1 of an item without a picture ends here too and gives an empty icon.
    if (index < 0 || index >= count()) return {};
    return QIcon(QPixmap::fromImage(*images_[static_cast<size_t>(index)]));
}

// ---- TToolItem

TToolItem::TToolItem(TToolbar* toolbar, TToolItemKind kind) : toolbar_(toolbar), kind_(kind) {
    QToolBar* bar = toolbar->qtoolbar();
    // Every kind ends up with an action, also those that bring a widget, because sync sets
    // tooltip, visibility and enabled state through it.
    switch (kind) {
        case TToolItemKind::Button:
            action_ = bar->addAction(QString());
            // Qt has already flipped a checkable action when triggered arrives, so the kept state
            // is put back before click decides on the new one. setChecked does not raise
            // triggered, so this cannot call itself.
            QObject::connect(action_, &QAction::triggered, [this] {
                // QAction toggles checkable actions itself; the item keeps the state.
                action_->setChecked(checked_);
                click();
            });
            break;
        case TToolItemKind::Separator:
            action_ = bar->addSeparator();
            break;
        case TToolItemKind::Label: {
            auto* l = new QLabel(bar);
            label_ = l;
            action_ = bar->addWidget(l);
            break;
        }
        case TToolItemKind::Edit: {
            // The caption stands left of the edit, both in one holder.
            auto* holder = new QWidget(bar);
            label_ = new QLabel(holder);
            auto* e = new QLineEdit(holder);
            editor_ = e;
            // textChanged follows setText as well as typing, so OnChange is raised for both.
            QObject::connect(e, &QLineEdit::textChanged, [this] {
                if (OnChange) OnChange(this);
            });
            action_ = bar->addWidget(holder);
            break;
        }
        case TToolItemKind::ComboBox: {
            auto* c = new QComboBox(bar);
            // Its width is set: no measuring of every item when it is first shown.
            c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            editor_ = c;
            QObject::connect(c, &QComboBox::currentIndexChanged, [this] {
                if (OnChange) OnChange(this);
            });
            action_ = bar->addWidget(c);
            break;
        }
        case TToolItemKind::SpinEdit: {
            auto* s = new QSpinBox(bar);
            editor_ = s;
            QObject::connect(s, &QSpinBox::valueChanged, [this] {
                if (OnChange) OnChange(this);
            });
            action_ = bar->addWidget(s);
            break;
        }
    }
}

// The action and widgets are children of the bar or the holder, and Qt deletes them with it.
TToolItem::~TToolItem() = default;

// Writes the kept state to action, label and editor in one pass, so a setter need not know which
// of them its kind has.
void TToolItem::sync() {
    const QString c = qs(caption_);
    if (kind_ == TToolItemKind::Button) {
        action_->setText(c);
        // An action holds a check mark only while it is checkable, so this has to precede
        // setChecked. A button checked by code is therefore checkable even without autoCheck or a
        // group.
        action_->setCheckable(checked_ || autoCheck || groupIndex_ > 0);
        action_->setChecked(checked_);
        TImageList* images = toolbar_->images();
        action_->setIcon(images ? images->icon(imageIndex_) : QIcon());
        if (auto* b = qobject_cast<QToolButton*>(toolbar_->qtoolbar()->widgetForAction(action_))) {
            Qt::ToolButtonStyle s = Qt::ToolButtonTextOnly;
            // An index outside the list counts as no picture. In the default mode such a button
            // shows its caption; with a picture it shows only the picture.
            const bool hasImage = images && imageIndex_ >= 0 && imageIndex_ < images->count();
            switch (displayMode_) {
                case TDisplayMode::ImageAndText:
                    s = hasImage ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly;
                    break;
                case TDisplayMode::ImageOnly:
                    s = Qt::ToolButtonIconOnly;
                    break;
                case TDisplayMode::TextOnly:
                    s = Qt::ToolButtonTextOnly;
                    break;
                case TDisplayMode::Default:
                    s = hasImage ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly;
                    break;
            }
            b->setToolButtonStyle(s);
        }
    }
    if (label_) {
        static_cast<QLabel*>(label_)->setText(c);
        label_->adjustSize();
    }
    if (kind_ == TToolItemKind::Edit) {
        auto* e = static_cast<QLineEdit*>(editor_);
        e->setReadOnly(readOnly_);
        // Label and edit stand side by side: a caption 30 pixels wide gives a label of 34, so an
        // edit of 64 starts at 34 and the holder is 98 wide. Without a caption the edit starts at
        // 0.
        const int lw = caption_.empty() ? 0 : label_->sizeHint().width() + 4;
        label_->setVisible(!caption_.empty());
        label_->setGeometry(0, 0, lw, 22);
        e->setGeometry(lw, 0, editWidth_, 22);
        e->parentWidget()->setFixedSize(lw + editWidth_, 22);
    } else if (editor_) {
        editor_->setFixedWidth(editWidth_);
    }
    action_->setToolTip(qs(hint_.empty() ? caption_ : hint_));
    // A widget placed in a QToolBar is shown and hidden through its action; setVisible on the
    // widget itself would not last.
    action_->setVisible(visible_);
    action_->setEnabled(enabled_);
}

void TToolItem::setCaption(const std::string& c) {
    caption_ = c;
    sync();
}

void TToolItem::setHint(const std::string& h) {
    hint_ = h;
    sync();
}

void TToolItem::setVisible(bool v) {
    visible_ = v;
    sync();
}

void TToolItem::setEnabled(bool e) {
    enabled_ = e;
    sync();
}

void TToolItem::setImageIndex(int i) {
    imageIndex_ = i;
    sync();
}

void TToolItem::setDisplayMode(TDisplayMode m) {
    displayMode_ = m;
    sync();
}

void TToolItem::setChecked(bool c) {
    checked_ = c;
    // Only checking releases the others. Unchecking a radio button by code leaves its group with
    // none checked.
    if (c && groupIndex_ > 0) toolbar_->releaseGroup(this);
    sync();
}

void TToolItem::click() {
    if (!visible_ || !enabled_ || kind_ != TToolItemKind::Button) return;
    // In a group a click always checks, so clicking the checked button again keeps it checked. The
    // state is settled before OnClick, where the handler already reads the new one.
    if (autoCheck) setChecked(groupIndex_ > 0 ? true : !checked_);
    if (OnClick) OnClick(this);
}

// The type of the editor decides where the text comes from. Kinds without an editor fall through
// all the casts, which give null for null, and answer with their caption.
std::string TToolItem::text() const {
    if (auto* e = qobject_cast<QLineEdit*>(editor_)) return us(e->text());
    if (auto* c = qobject_cast<QComboBox*>(editor_)) return us(c->currentText());
    if (auto* s = qobject_cast<QSpinBox*>(editor_)) return std::to_string(s->value());
    return caption_;
}

void TToolItem::setText(const std::string& t) {
    if (auto* e = qobject_cast<QLineEdit*>(editor_)) {
        e->setText(qs(t));
    } else if (auto* c = qobject_cast<QComboBox*>(editor_)) {
        // A text that is not among the entries leaves the selection as it is.
        const int i = c->findText(qs(t));
        if (i >= 0) c->setCurrentIndex(i);
    } else if (auto* s = qobject_cast<QSpinBox*>(editor_)) {
        // A text that does not start with a number counts as 0, and the box then moves it into its
        // range: "abc" gives 5 in a box from 5 to 10.
        s->setValue(std::atoi(t.c_str()));
    }
}

void TToolItem::setReadOnly(bool r) {
    readOnly_ = r;
    sync();
}

void TToolItem::setEditWidth(int w) {
    editWidth_ = w;
    sync();
}

void TToolItem::setItems(const std::vector<std::string>& items) {
    if (auto* c = qobject_cast<QComboBox*>(editor_)) {
        // Replacing the entries and choosing the first one both move the current index; blocking
        // the signals keeps OnChange silent meanwhile.
        const QSignalBlocker b(c);
        // One list model for them all: a standard item for each of a large document's
        // hundreds of thousands of names took a second.
        QStringList texts;
        texts.reserve(static_cast<qsizetype>(items.size()));
        for (const auto& i : items) texts.push_back(qs(i));
        // The first call finds the model the box came with and replaces it; later calls find the
        // list model and only change its texts.
        if (auto* list = qobject_cast<QStringListModel*>(c->model())) {
            list->setStringList(texts);
        } else {
            // The box's own model goes with the one it takes instead.
            c->setModel(new QStringListModel(texts, c));
        }
        // The earlier choice is not kept: a new list starts at its first entry, an empty one at
        // none.
        c->setCurrentIndex(texts.isEmpty() ? -1 : 0);
    }
}

std::vector<std::string> TToolItem::items() const {
    std::vector<std::string> out;
    if (auto* c = qobject_cast<QComboBox*>(editor_))
        for (int i = 0; i < c->count(); ++i) out.push_back(us(c->itemText(i)));
    return out;
}

int TToolItem::itemIndex() const {
    auto* c = qobject_cast<QComboBox*>(editor_);
    return c ? c->currentIndex() : -1;
}

void TToolItem::setItemIndex(int i) {
    if (auto* c = qobject_cast<QComboBox*>(editor_)) c->setCurrentIndex(i);
}

int TToolItem::value() const {
    auto* s = qobject_cast<QSpinBox*>(editor_);
    return s ? s->value() : 0;
}

void TToolItem::setValue(int v) {
    if (auto* s = qobject_cast<QSpinBox*>(editor_)) s->setValue(v);
}

void TToolItem::setRange(int minValue, int maxValue) {
    if (auto* s = qobject_cast<QSpinBox*>(editor_))
        s->setRange(minValue, std::max(minValue, maxValue));
}

// ---- TDock

TDock::TDock(TWinControl* parent) : TWinControl(parent) {
    setBounds(0, 0, 150, 26);
    setAlign(TAlign::Top);
}

// A full-size toolbar keeps its top and height; its left edge and width are set before the base
// class realigns.
void TDock::realign() {
    // Full-size toolbars take the width of the dock.
    for (int i = 0; i < controlCount(); ++i)
        if (auto* t = dynamic_cast<TToolbar*>(control(i)); t && t->fullSize)
            t->setBounds(0, t->top(), width(), t->height());
    TWinControl::realign();
}

// ---- TToolbar

TToolbar::TToolbar(TWinControl* parent) : TWinControl(parent, newWidget<QToolBar>()) {
    bar_ = static_cast<QToolBar*>(widget());
    bar_->setMovable(false);
    bar_->setFloatable(false);
    bar_->setIconSize(QSize(16, 16));
    setBounds(0, 0, parent ? parent->clientWidth() : 200, 26);
}

TToolbar::~TToolbar() {
    items_.clear();
}

TToolItem* TToolbar::addItem(TToolItemKind kind) {
    // The constructor is private and open to this class as a friend, which std::make_unique is
    // not. Items are held by pointer, so the one returned stays valid while the vector grows.
    items_.push_back(std::unique_ptr<TToolItem>(new TToolItem(this, kind)));
    items_.back()->sync();
    return items_.back().get();
}

TToolItem* TToolbar::addButton(const std::string& caption) {
    auto* i = addItem(TToolItemKind::Button);
    i->setCaption(caption);
    return i;
}

TToolItem* TToolbar::addSeparator() {
    return addItem(TToolItemKind::Separator);
}

TToolItem* TToolbar::addLabel(const std::string& caption) {
    auto* i = addItem(TToolItemKind::Label);
    i->setCaption(caption);
    return i;
}

TToolItem* TToolbar::addEdit(const std::string& caption, int width) {
    auto* i = addItem(TToolItemKind::Edit);
    // Sets the field directly, so that the one sync in setCaption lays out width and caption
    // together.
    i->editWidth_ = width;
    i->setCaption(caption);
    return i;
}

TToolItem* TToolbar::addComboBox(const std::vector<std::string>& items, int width) {
    auto* i = addItem(TToolItemKind::ComboBox);
    i->setItems(items);
    i->setEditWidth(width);
    return i;
}

TToolItem* TToolbar::addSpinEdit(int minValue, int maxValue, int width) {
    auto* i = addItem(TToolItemKind::SpinEdit);
    i->setRange(minValue, maxValue);
    i->setEditWidth(width);
    return i;
}

// Names are not checked for being unique, and the first match wins. An empty name finds the first
// unnamed item.
TToolItem* TToolbar::findItem(const std::string& name) const {
    for (const auto& i : items_)
        if (i->name() == name) return i.get();
    return nullptr;
}

// The list is not owned and is read again at each sync of a button, so it must stay alive while it
// is set here. Null takes the pictures away. A picture added to the list later appears only at the
// button's next sync.
void TToolbar::setImages(TImageList* images) {
    images_ = images;
    for (const auto& i : items_) i->sync();
}

// Must be called only for a group index above 0; with 0 it would uncheck all checked buttons
// outside any group. The released ones get no OnClick.
void TToolbar::releaseGroup(TToolItem* except) {
    for (const auto& i : items_) {
        if (i.get() == except || i->groupIndex_ != except->groupIndex_ || !i->checked_) continue;
        i->checked_ = false;
        i->sync();
    }
}

}  // namespace platform
