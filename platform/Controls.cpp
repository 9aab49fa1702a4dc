/*
 * Wraps Qt widgets in controls that keep their own bounds, font, colour and visibility and push
 * them to the widget. A control owns its widget and a filter that hands the widget's events to
 * widgetEvent. Containers list their children and lay them out in realign: aligned children take
 * strips off the client area, the others follow their anchors. setBounds makes a position the new
 * reference for the anchors, while placeAt, which the layout uses, leaves that reference alone.
 */
#include "platform/Controls.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <algorithm>
#include <climits>
#include <utility>

#include "platform/Form.h"
#include "platform/Framework.h"
#include "platform/Menus.h"
#include "platform/QtText.h"

namespace platform {

// Passes the widget's events to its control.
class ControlFilter : public QObject {
public:
    explicit ControlFilter(TControl* c) : control_(c) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != control_->widget()) return false;
        control_->eatEvent_ = false;
        control_->widgetEvent(e);
        // The flag is cleared before and after each event, so a handler that sets eatEvent_ stops
        // this one event from reaching the widget and not the next.
        return std::exchange(control_->eatEvent_, false);
    }

private:
    TControl* control_;
};

TObject::~TObject() = default;

namespace {

// Negative sizes collapse to zero, so Right is never less than Left: a width of -4 at left 2 gives
// Right 2.
TRect ltwh(int left, int top, int width, int height) {
    return TRect{left, top, left + std::max(0, width), top + std::max(0, height)};
}

}  // namespace

// ---- TControl

void ensureQtAppForWidgets() {
    // Qt needs its application object before the first widget is created.
    TApplication::ensureQtApp();
}

TControl::TControl(TWinControl* parent, QWidget* widget) : widget_(widget) {
    TApplication::ensureQtApp();
    const QRect g = widget_->geometry();
    bounds_ = ltwh(g.x(), g.y(), g.width(), g.height());
    filter_ = new ControlFilter(this);
    widget_->installEventFilter(filter_);
    if (parent) {
        parent_ = parent;
        widget_->setParent(parent->widget());
        // Qt hides a widget when it gets a new parent, so it has to be shown again.
        widget_->show();
        parent->addChild(this);
    } else {
        // A control without a parent is a window of its own and stays hidden until
        // setVisible(true).
        visible_ = false;
    }
}

TControl::~TControl() {
    // The parent forgets the control first, so its layout no longer reaches it. The filter comes
    // off before the widget is deleted, so that events sent during the deletion do not arrive at a
    // control that is half gone.
    if (parent_) parent_->removeChild(this);
    widget_->removeEventFilter(filter_);
    delete filter_;
    delete widget_;
}

void TControl::setName(const std::string& name) {
    name_ = name;
    widget_->setObjectName(qs(name));
}

void TControl::setParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) parent_->removeChild(this);
    parent_ = parent;
    if (parent) {
        // Qt::Widget drops the window flag that a former top-level window carries; without it the
        // widget would stay a separate window. The change hides the widget, so visible_ is applied
        // again afterwards.
        widget_->setParent(parent->widget(), Qt::Widget);
        widget_->setVisible(visible_);
        parent->addChild(this);
        rememberAnchorMargins();
        parent->realign();
    } else {
        widget_->setParent(nullptr, Qt::Window);
        applyGeometry();
        widget_->setVisible(visible_);
    }
    // An inherited font depends on the parent, so it is worked out again for the new one.
    applyFont();
}

void TControl::setVisible(bool visible) {
    // The widget's own state is compared too, because Qt can hide a widget without visible_
    // changing; the call then still has to bring it back.
    if (visible == visible_ && widget_->isHidden() == !visible) return;
    visible_ = visible;
    widget_->setVisible(visible);
    if (parent_ && align_ != TAlign::None) parent_->realign();
}

// Goes by the controls' own flags up the parent chain: a visible control inside a hidden container
// is not showing.
bool TControl::showing() const {
    return visible_ && (!parent_ || parent_->showing());
}

void TControl::setEnabled(bool enabled) {
    enabled_ = enabled;
    widget_->setEnabled(enabled);
}

void TControl::setCaption(const std::string& caption) {
    caption_ = caption;
    applyCaption();
}

void TControl::applyCaption() {
    // Only a window has a title; controls that draw their caption override this.
    if (!parent_) widget_->setWindowTitle(qs(caption_));
}

void TControl::setHint(const std::string& hint) {
    hint_ = hint;
    widget_->setToolTip(qs(hint));
}

// An explicit placement: the anchor distances are measured again from here, and an aligned control
// lets its parent lay it out again, which may replace these bounds at once. The control's own
// children follow last, when its size is settled.
void TControl::setBounds(int left, int top, int width, int height) {
    bounds_ = ltwh(left, top, width, height);
    applyGeometry();
    rememberAnchorMargins();
    if (parent_ && align_ != TAlign::None) parent_->realign();
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->realign();
    boundsChanged();
}

// Used by the layout. It must not measure the anchor distances again, or every resize of the
// parent would shift the reference, and it must not realign the parent, which is in the middle of
// its own layout. bounds_ is set before the geometry, so the Resize event that follows finds equal
// sizes and does nothing.
void TControl::placeAt(const TRect& r) {
    const bool changed = !(r == bounds_);
    bounds_ = r;
    applyGeometry();
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->realign();
    if (changed) boundsChanged();
}

void TControl::applyGeometry() {
    if (parent_) {
        widget_->setGeometry(bounds_.Left, bounds_.Top, bounds_.width(), bounds_.height());
    } else {
        widget_->resize(bounds_.width(), bounds_.height());
        // A window at 0,0 counts as not positioned, and its place is left to the window system.
        if (bounds_.Left || bounds_.Top) widget_->move(bounds_.Left, bounds_.Top);
    }
}

// Keeps the distances to the parent's right and bottom edges and the centre as a fraction of the
// client area. In a client area 400 wide, a control from 300 to 380 has a right margin of 20 and a
// centre of 340 / 400 = 0.85. An empty client area has no usable fraction, so the middle is taken.
void TControl::rememberAnchorMargins() {
    if (!parent_) return;
    const TRect cr = parent_->clientRect();
    marginRight_ = cr.Right - bounds_.Right;
    marginBottom_ = cr.Bottom - bounds_.Bottom;
    centreX_ = cr.width() > 0 ? (bounds_.Left + bounds_.width() / 2.0 - cr.Left) / cr.width() : 0.5;
    centreY_ =
        cr.height() > 0 ? (bounds_.Top + bounds_.height() / 2.0 - cr.Top) / cr.height() : 0.5;
}

void TControl::setAlign(TAlign align) {
    align_ = align;
    if (parent_) parent_->realign();
}

void TControl::setAnchors(TAnchors anchors) {
    anchors_ = anchors;
    rememberAnchorMargins();
}

void TControl::setColor(TColor color) {
    color_ = color;
    applyColor();
}

void TControl::applyColor() {
    if (color_ == clDefault || color_ == clNone) {
        widget_->setAutoFillBackground(false);
        return;
    }
    QPalette p = widget_->palette();
    p.setColor(QPalette::Window, toQColor(color_));
    // Edit fields and similar widgets paint their background with Base rather than Window, so both
    // get the colour.
    p.setColor(QPalette::Base, toQColor(color_));
    widget_->setPalette(p);
    widget_->setAutoFillBackground(true);
}

// Looks up the parent chain to the nearest control with a font of its own; a chain without one
// ends in the default TFont.
TFont TControl::font() const {
    if (ownFont_) return font_;
    return parent_ ? parent_->font() : TFont{};
}

void TControl::setFont(const TFont& font) {
    font_ = font;
    ownFont_ = true;
    applyFont();
}

void TControl::applyFont() {
    const TFont f = font();
    widget_->setFont(toQFont(f));
    QPalette p = widget_->palette();
    // Which role a widget draws its text with depends on its kind: labels use WindowText, edit
    // fields Text and buttons ButtonText.
    p.setColor(QPalette::WindowText, toQColor(f.Color));
    p.setColor(QPalette::Text, toQColor(f.Color));
    p.setColor(QPalette::ButtonText, toQColor(f.Color));
    widget_->setPalette(p);
    // Only children that inherit are updated. One with its own font is skipped along with
    // everything below it, since those controls take their font from it or from somewhere deeper.
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        for (int i = 0; i < w->controlCount(); ++i)
            if (w->control(i)->parentFont()) w->control(i)->applyFont();
    }
}

void TControl::contextPopup(int x, int y) {
    if (!popupMenu_) return;
    // Set before the menu opens, so that its handlers can tell which control it was opened for.
    popupMenu_->setPopupComponent(this);
    const QPoint global = widget_->mapToGlobal(QPoint(x, y));
    popupMenu_->popup(global.x(), global.y());
}

void TControl::click() {
    if (OnClick) OnClick(this);
}

void TControl::bringToFront() {
    widget_->raise();
}

void TControl::widgetEvent(QEvent* e) {
    switch (e->type()) {
        case QEvent::Resize: {
            // The window manager (or a Qt layout) resized us: follow it.
            const QSize s = widget_->size();
            // Sizes set through applyGeometry already match bounds_ and stop here. Only a size
            // from outside gets through, and then the children are laid out again.
            if (s.width() != bounds_.width() || s.height() != bounds_.height()) {
                bounds_.Right = bounds_.Left + s.width();
                bounds_.Bottom = bounds_.Top + s.height();
                if (auto* w = dynamic_cast<TWinControl*>(this)) w->realign();
                boundsChanged();
            }
            break;
        }
        case QEvent::ContextMenu: {
            if (popupMenu_) {
                auto* ce = static_cast<QContextMenuEvent*>(e);
                contextPopup(ce->pos().x(), ce->pos().y());
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            // Buttons report clicks through their own signals, so handling the release here as
            // well would run OnClick twice. A release outside the widget cancels the click.
            if (me->button() == Qt::LeftButton && !qobject_cast<QAbstractButton*>(widget_) &&
                widget_->rect().contains(me->position().toPoint()))
                click();
            break;
        }
        default:
            break;
    }
}

// ---- TWinControl

TWinControl::TWinControl(TWinControl* parent, QWidget* widget) : TControl(parent, widget) {}
TWinControl::TWinControl(TWinControl* parent) : TControl(parent, newWidget<QWidget>()) {}

TWinControl::~TWinControl() {
    // Children must go before the base destructor deletes the widget, because Qt would delete
    // their widgets with it and the controls would then delete them again. Both branches end in
    // removeChild, which shortens the list, so the loop finishes.
    while (!children_.empty()) {
        TControl* c = children_.back();
        if (c->ownedByParent()) {
            delete c;
        } else {
            // A docked form outlives its container: it becomes a hidden window again.
            c->hide();
            c->setParent(nullptr);
        }
    }
}

void TWinControl::addChild(TControl* c) {
    children_.push_back(c);
    if (c->parentFont()) c->applyFont();
    realign();
}

// Only detaches the child, without deleting it; an unknown one is ignored. An unaligned child took
// no room from the others, so its going needs no new layout.
void TWinControl::removeChild(TControl* c) {
    auto it = std::find(children_.begin(), children_.end(), c);
    if (it == children_.end()) return;
    children_.erase(it);
    c->parent_ = nullptr;
    if (c->align_ != TAlign::None) realign();
}

// Searches depth first in the order the children were added, so with duplicate names the first one
// met wins. The container itself is not compared.
TControl* TWinControl::findControl(const std::string& name) const {
    for (auto* c : children_) {
        if (c->name() == name) return c;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (auto* f = w->findControl(name)) return f;
    }
    return nullptr;
}

TRect TWinControl::clientRect() const {
    return ltwh(0, 0, width(), height());
}

void TWinControl::realign() {
    // Placing a child can lead back here, for instance when a child's setBounds realigns its
    // parent; the flag ends that recursion.
    if (realigning_) return;
    realigning_ = true;
    // r is the room still free. In a client area of 400 by 300, a top control 40 high, a bottom
    // one 20 high and a left one 100 wide leave the client-aligned control 100,40 to 400,280.
    // Controls with the same alignment stack in the order they were added.
    TRect r = clientRect();
    auto placeAligned = [&](TAlign which) {
        for (auto* c : children_) {
            // A hidden aligned control takes no room, which is why setVisible realigns the parent.
            if (c->align_ != which || !c->visible_ || !placesChild(c)) continue;
            const int w = c->bounds_.width(), h = c->bounds_.height();
            TRect b = r;
            switch (which) {
                case TAlign::Top:
                    b.Bottom = std::min(r.Bottom, r.Top + h);
                    r.Top = b.Bottom;
                    break;
                case TAlign::Bottom:
                    b.Top = std::max(r.Top, r.Bottom - h);
                    r.Bottom = b.Top;
                    break;
                case TAlign::Left:
                    b.Right = std::min(r.Right, r.Left + w);
                    r.Left = b.Right;
                    break;
                case TAlign::Right:
                    b.Left = std::max(r.Left, r.Right - w);
                    r.Right = b.Left;
                    break;
                default:
                    break;
            }
            // A top or bottom control keeps its height even where no room is left.
            if (which == TAlign::Top || which == TAlign::Bottom) b.Bottom = b.Top + h;
            // Widths are kept in the same way: a left control 100 wide with only 60 free still
            // gets 100 and sticks out, while r ends up with no width for those after it.
            if (which == TAlign::Left || which == TAlign::Right) b.Right = b.Left + w;
            c->placeAt(b);
        }
    };
    // The order decides who gets the corners: top and bottom controls span the full width, and
    // left and right ones fit between them. Client does not shrink r, so several client controls
    // lie on top of each other.
    for (TAlign a : {TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right, TAlign::Client})
        placeAligned(a);

    const TRect cr = clientRect();
    for (auto* c : children_) {
        // Hidden controls are moved as well: showing an unaligned control does not realign the
        // parent, so its place has to be right already.
        if (c->align_ != TAlign::None || !placesChild(c)) continue;
        const TRect& o = c->bounds_;
        int left = o.Left, top = o.Top, width = o.width(), height = o.height();
        const TAnchors a = c->anchors_;
        // With both side anchors the control stretches, with the right one alone it moves, and
        // with neither its centre keeps its fraction. A control 80 wide with a right margin of 20
        // and a centre of 0.85 goes, when the client width becomes 500, to left 400 if anchored
        // right and to 425 - 40 = 385 if not anchored at all.
        if ((a & akLeft) && (a & akRight))
            width = std::max(0, cr.Right - c->marginRight_ - left);
        else if (a & akRight)
            left = cr.Right - c->marginRight_ - width;
        else if (!(a & akLeft))
            left = cr.Left + static_cast<int>(c->centreX_ * cr.width() - width / 2.0);
        if ((a & akTop) && (a & akBottom))
            height = std::max(0, cr.Bottom - c->marginBottom_ - top);
        else if (a & akBottom)
            top = cr.Bottom - c->marginBottom_ - height;
        else if (!(a & akTop))
            top = cr.Top + static_cast<int>(c->centreY_ * cr.height() - height / 2.0);
        const TRect b = ltwh(left, top, width, height);
        // placeAt keeps the stored margins, so a control squeezed to zero width gets its old size
        // back when the parent grows again.
        if (!(b == o)) c->placeAt(b);
    }
    realigning_ = false;
}

// ---- TPanel

namespace {

class PanelWidget : public QWidget {
public:
    explicit PanelWidget(TPanel* p) : panel_(p) {}
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int bw = panel_->bevelOuter() == TBevel::None ? 0 : panel_->bevelWidth();
        if (bw > 0) {
            const bool raised = panel_->bevelOuter() == TBevel::Raised;
            const QColor light = toQColor(clBtnHighlight), dark = toQColor(clBtnShadow);
            // Draws one frame per pixel of bevel width, each a pixel further in. Raised has light
            // top and left edges and dark bottom and right ones; the lowered look swaps them.
            for (int i = 0; i < bw; ++i) {
                const QRect r = rect().adjusted(i, i, -i - 1, -i - 1);
                painter.setPen(raised ? light : dark);
                painter.drawLine(r.topLeft(), r.topRight());
                painter.drawLine(r.topLeft(), r.bottomLeft());
                painter.setPen(raised ? dark : light);
                painter.drawLine(r.bottomLeft(), r.bottomRight());
                painter.drawLine(r.topRight(), r.bottomRight());
            }
        }
        if (!panel_->caption().empty()) {
            painter.setPen(toQColor(panel_->font().Color));
            painter.drawText(rect(), Qt::AlignCenter, qs(panel_->caption()));
        }
    }

private:
    TPanel* panel_;
};

}  // namespace

// The widget receives the pointer before the panel is constructed. That works because PanelWidget
// only stores it and reads the panel when it paints.
TPanel::TPanel(TWinControl* parent) : TWinControl(parent, newWidget<PanelWidget>(this)) {
    setColor(clBtnFace);
    setBounds(0, 0, 185, 41);
}

void TPanel::setBevelOuter(TBevel b) {
    bevelOuter_ = b;
    widget()->update();
    // The bevel is cut from the client area, so the children have to move when it changes.
    realign();
}

void TPanel::setBevelWidth(int w) {
    bevelWidth_ = std::max(0, w);
    widget()->update();
    realign();
}

// The area inside the bevel: a panel of 185 by 41 with a bevel of 2 gives 2,2 to 183,39.
TRect TPanel::clientRect() const {
    const int bw = bevelOuter_ == TBevel::None ? 0 : bevelWidth_;
    return ltwh(bw, bw, width() - 2 * bw, height() - 2 * bw);
}

// ---- TLabel

TLabel::TLabel(TWinControl* parent) : TControl(parent, newWidget<QLabel>()) {
    auto* l = static_cast<QLabel*>(widget());
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without this Qt would guess the format and could render a caption that looks like markup as
    // rich text.
    l->setTextFormat(Qt::PlainText);
    setBounds(0, 0, 0, 0);
    fitText();
}

// Shortens the label's text again whenever its width changes.
class LabelResizeFilter : public QObject {
public:
    // Made a child of the label's widget, so Qt deletes the filter together with it.
    explicit LabelResizeFilter(TLabel* label) : QObject(label->widget()), label_(label) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) label_->elide();
        return false;
    }

private:
    TLabel* label_;
};

void TLabel::applyCaption() {
    // The full caption goes in first because fitText measures the text the widget holds; only then
    // may elide shorten it to the width that results.
    static_cast<QLabel*>(widget())->setText(qs(caption()));
    fitText();
    elide();
}

void TLabel::applyFont() {
    TControl::applyFont();
    fitText();
    elide();
}

void TLabel::setEllipsis(bool e) {
    if (e && !ellipsis_) widget()->installEventFilter(new LabelResizeFilter(this));
    ellipsis_ = e;
    elide();
}

// The text as displayed, possibly cut with an ellipsis; caption() keeps the full one.
std::string TLabel::shownText() const {
    return us(static_cast<QLabel*>(widget())->text());
}

void TLabel::elide() {
    if (!ellipsis_) return;
    auto* l = static_cast<QLabel*>(widget());
    // Blanks at the end take no room on the screen.
    const QString full = qs(caption());
    // Starts from the caption and not from the displayed text, so a label that becomes wider gets
    // its cut part back.
    QString text = full;
    while (text.endsWith(u' ')) text.chop(1);
    const QString shown = l->fontMetrics().elidedText(text, Qt::ElideRight, l->width());
    l->setText(shown == text ? full : shown);
    // The tooltip shows the whole text while it is cut and is cleared when everything fits.
    l->setToolTip(shown == text ? QString() : text);
}

// Transparency wins over the colour, which is only kept aside: setTransparent(false) brings it
// back.
void TLabel::applyColor() {
    if (transparent_) {
        widget()->setAutoFillBackground(false);
        return;
    }
    TControl::applyColor();
}

void TLabel::setTransparent(bool t) {
    transparent_ = t;
    applyColor();
}

void TLabel::setAutoSize(bool a) {
    autoSize_ = a;
    fitText();
}

bool TLabel::wordWrap() const {
    return static_cast<QLabel*>(widget())->wordWrap();
}
void TLabel::setWordWrap(bool w) {
    static_cast<QLabel*>(widget())->setWordWrap(w);
}

void TLabel::fitText() {
    // A word-wrapped label keeps the size it was given.
    if (!autoSize_ || wordWrap()) return;
    const QSize s = widget()->sizeHint();
    // setBounds is skipped when the size already fits, which also saves the parent a new layout.
    if (s.width() != width() || s.height() != height())
        setBounds(left(), top(), s.width(), s.height());
}

// ---- TButton

TButton::TButton(TWinControl* parent) : TControl(parent, newWidget<QPushButton>()) {
    QObject::connect(static_cast<QPushButton*>(widget()), &QPushButton::clicked,
                     [this] { click(); });
    setBounds(0, 0, 75, 25);
}

bool TButton::flat() const {
    return static_cast<QPushButton*>(widget())->isFlat();
}
void TButton::setFlat(bool f) {
    static_cast<QPushButton*>(widget())->setFlat(f);
}

bool TButton::isDefault() const {
    return static_cast<QPushButton*>(widget())->isDefault();
}
void TButton::setDefault(bool d) {
    static_cast<QPushButton*>(widget())->setDefault(d);
}

void TButton::applyCaption() {
    // The framework marks accelerators with "&" as Qt does.
    static_cast<QPushButton*>(widget())->setText(qs(caption()));
}

void TButton::click() {
    // The handler runs before the form receives the modal result, and modalResult is read
    // afterwards, so a handler can still change it or set it to None to keep the form open.
    TControl::click();
    if (modalResult != TModalResult::None)
        if (auto* f = parentForm(this)) f->setModalResult(modalResult);
}

// ---- TEdit

TEdit::TEdit(TWinControl* parent) : TControl(parent, newWidget<QLineEdit>()) {
    // textChanged also comes for changes made by setText, so OnChange does not mean that the user
    // typed.
    QObject::connect(static_cast<QLineEdit*>(widget()), &QLineEdit::textChanged, [this] {
        if (OnChange) OnChange(this);
    });
    setBounds(0, 0, 121, 21);
}

std::string TEdit::text() const {
    return us(static_cast<QLineEdit*>(widget())->text());
}
void TEdit::setText(const std::string& text) {
    static_cast<QLineEdit*>(widget())->setText(qs(text));
}
bool TEdit::readOnly() const {
    return static_cast<QLineEdit*>(widget())->isReadOnly();
}
void TEdit::setReadOnly(bool r) {
    static_cast<QLineEdit*>(widget())->setReadOnly(r);
}

// ---- TMemo

TMemo::TMemo(TWinControl* parent) : TControl(parent, newWidget<QPlainTextEdit>()) {
    auto* e = static_cast<QPlainTextEdit*>(widget());
    QObject::connect(e, &QPlainTextEdit::textChanged, [this] {
        if (OnChange) OnChange(this);
    });
    setScrollBars(TScrollStyle::None);
    setBounds(0, 0, 185, 89);
}

std::string TMemo::text() const {
    return us(static_cast<QPlainTextEdit*>(widget())->toPlainText());
}

void TMemo::setText(const std::string& text) {
    QString t = qs(text);
    // Line ends are stored as a single line feed: "a\r\nb" is read back as "a\nb".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    static_cast<QPlainTextEdit*>(widget())->setPlainText(t);
}

// Empty parts are kept: an empty memo gives one empty line, and "a\n" gives "a" and an empty line.
std::vector<std::string> TMemo::lines() const {
    std::vector<std::string> out;
    for (const QString& l : static_cast<QPlainTextEdit*>(widget())->toPlainText().split(u'\n'))
        out.push_back(us(l));
    return out;
}

bool TMemo::readOnly() const {
    return static_cast<QPlainTextEdit*>(widget())->isReadOnly();
}
void TMemo::setReadOnly(bool r) {
    static_cast<QPlainTextEdit*>(widget())->setReadOnly(r);
}

void TMemo::setScrollBars(TScrollStyle s) {
    scrollBars_ = s;
    auto* e = static_cast<QPlainTextEdit*>(widget());
    // The bars are either permanently on or permanently off and never appear on demand.
    const bool v = s == TScrollStyle::Vertical || s == TScrollStyle::Both;
    const bool h = s == TScrollStyle::Horizontal || s == TScrollStyle::Both;
    e->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    e->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool TMemo::wordWrap() const {
    return static_cast<QPlainTextEdit*>(widget())->lineWrapMode() != QPlainTextEdit::NoWrap;
}

void TMemo::setWordWrap(bool w) {
    static_cast<QPlainTextEdit*>(widget())->setLineWrapMode(w ? QPlainTextEdit::WidgetWidth
                                                              : QPlainTextEdit::NoWrap);
}

// ---- TCheckBox

TCheckBox::TCheckBox(TWinControl* parent) : TControl(parent, newWidget<QCheckBox>()) {
    // toggled also comes when setChecked changes the state from code, so OnClick runs then too.
    QObject::connect(static_cast<QCheckBox*>(widget()), &QCheckBox::toggled, [this] {
        if (OnClick) OnClick(this);
    });
    setBounds(0, 0, 97, 17);
}

bool TCheckBox::checked() const {
    return static_cast<QCheckBox*>(widget())->isChecked();
}
void TCheckBox::setChecked(bool c) {
    static_cast<QCheckBox*>(widget())->setChecked(c);
}
void TCheckBox::click() {
    // Only switches the state; the toggled signal then raises OnClick. Calling the base click() as
    // well would raise it twice.
    setChecked(!checked());
}
void TCheckBox::applyCaption() {
    static_cast<QCheckBox*>(widget())->setText(qs(caption()));
}

// ---- TMonthCalendar

namespace {

QDate toQDate(std::chrono::year_month_day d) {
    // chrono months and days convert only to unsigned, so reaching int takes two casts.
    return QDate(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
                 static_cast<int>(static_cast<unsigned>(d.day())));
}

std::chrono::year_month_day fromQDate(QDate d) {
    return std::chrono::year_month_day{std::chrono::year(d.year()),
                                       std::chrono::month(static_cast<unsigned>(d.month())),
                                       std::chrono::day(static_cast<unsigned>(d.day()))};
}

}  // namespace

TMonthCalendar::TMonthCalendar(TWinControl* parent)
    : TControl(parent, newWidget<QCalendarWidget>()) {
    auto* c = static_cast<QCalendarWidget*>(widget());
    c->setGridVisible(true);
    // The application is Chinese: month and day names as in China, not Qt's default locale.
    c->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    // clicked comes only from the user's mouse, so setDate does not raise OnClick; pickDate does,
    // acting as if the user had chosen the day.
    QObject::connect(c, &QCalendarWidget::clicked, [this] { click(); });
    setBounds(0, 0, 267, 143);
}

std::chrono::year_month_day TMonthCalendar::date() const {
    return fromQDate(static_cast<QCalendarWidget*>(widget())->selectedDate());
}

void TMonthCalendar::setDate(std::chrono::year_month_day d) {
    static_cast<QCalendarWidget*>(widget())->setSelectedDate(toQDate(d));
}

void TMonthCalendar::pickDate(std::chrono::year_month_day d) {
    setDate(d);
    click();
}

std::chrono::year_month_day TMonthCalendar::today() {
    return fromQDate(QDate::currentDate());
}

// ---- TSpinEdit

TSpinEdit::TSpinEdit(TWinControl* parent) : TControl(parent, newWidget<QSpinBox>()) {
    auto* s = static_cast<QSpinBox*>(widget());
    // QSpinBox starts with a range of 0 to 99, so the control's own limits have to be applied at
    // once.
    applyRange();
    QObject::connect(s, &QSpinBox::valueChanged, [this] {
        if (OnChange) OnChange(this);
    });
    setBounds(0, 0, 121, 22);
}

int TSpinEdit::value() const {
    return static_cast<QSpinBox*>(widget())->value();
}
void TSpinEdit::setValue(int v) {
    static_cast<QSpinBox*>(widget())->setValue(v);
}

void TSpinEdit::setMinValue(int v) {
    min_ = v;
    applyRange();
}

void TSpinEdit::setMaxValue(int v) {
    max_ = v;
    applyRange();
}

void TSpinEdit::applyRange() {
    auto* s = static_cast<QSpinBox*>(widget());
    // Both limits at 0 mean no limit. Otherwise a maximum below the minimum is raised to it: with
    // a minimum of 5 and the maximum still 0 the range is 5 to 5 until setMaxValue is called.
    if (min_ == 0 && max_ == 0)
        s->setRange(INT_MIN, INT_MAX);
    else
        s->setRange(min_, std::max(min_, max_));
}

int TSpinEdit::increment() const {
    return static_cast<QSpinBox*>(widget())->singleStep();
}
void TSpinEdit::setIncrement(int v) {
    static_cast<QSpinBox*>(widget())->setSingleStep(v);
}

// ---- TPageControl

TPageControl::TPageControl(TWinControl* parent) : TWinControl(parent, newWidget<QWidget>()) {
    // The tab bar must exist before setBounds below, which ends in realign and uses it.
    tabBar_ = new QTabBar(widget());
    tabBar_->setDrawBase(true);
    tabBar_->setExpanding(false);
    QObject::connect(tabBar_, &QTabBar::currentChanged, [this](int tab) {
        // The tab carries its page's index as data; -1 arrives when the bar has no current tab.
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

// Accepts -1 for no page and ignores other indexes out of range. OnChange runs for a change from
// code as well as for a click on a tab, but not when the index is already active.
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

// The tabs take their height off the top: 289 by 193 with tabs 20 high leaves 0,20 to 289,193.
TRect TPageControl::clientRect() const {
    const int th = showTabs_ ? tabHeight_ : 0;
    return ltwh(0, th, width(), height() - th);
}

// Sheets are children too, but realign below places them itself, so the general layout has to
// leave them out.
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
        // Sets the widget directly and leaves the sheet's visible_ as it is. Hidden pages are
        // placed too, so they have the right size when they are switched to.
        p->widget()->setVisible(i == active_);
    }
    TWinControl::realign();
}

void TPageControl::addPage(TTabSheet* sheet) {
    pages_.push_back(sheet);
    // The first page added becomes active without OnChange.
    if (active_ < 0) active_ = 0;
    syncTabs();
    realign();
}

void TPageControl::removePage(TTabSheet* sheet) {
    auto it = std::find(pages_.begin(), pages_.end(), sheet);
    if (it == pages_.end()) return;
    const int index = static_cast<int>(it - pages_.begin());
    pages_.erase(it);
    // Keeps the same page active where possible. With the third of four pages active (index 2),
    // removing the first makes the index 1, still the same page. Removing the active page
    // activates the one that moves into its place, or the new last one if it was last; the final
    // page leaves -1.
    if (active_ >= pageCount())
        active_ = pageCount() - 1;
    else if (index < active_)
        --active_;
    syncTabs();
    realign();
}

void TPageControl::syncTabs() {
    // Removing and adding tabs changes the bar's current tab, and its signal would switch the
    // active page during the rebuild.
    const QSignalBlocker block(tabBar_);
    while (tabBar_->count() > 0) tabBar_->removeTab(0);
    for (int i = 0; i < pageCount(); ++i) {
        const int tab = tabBar_->addTab(qs(pages_[static_cast<size_t>(i)]->caption()));
        tabBar_->setTabData(tab, i);
        tabBar_->setTabVisible(tab, pages_[static_cast<size_t>(i)]->tabVisible());
        if (i == active_) tabBar_->setCurrentIndex(tab);
    }
}

// ---- TTabSheet

TTabSheet::TTabSheet(TWinControl* parent) : TWinControl(parent) {
    // A sheet under another kind of parent is a plain container, and its pageIndex is -1.
    if (auto* pc = dynamic_cast<TPageControl*>(parent)) {
        pageControl_ = pc;
        pc->addPage(this);
    }
}

TTabSheet::~TTabSheet() {
    if (pageControl_) pageControl_->removePage(this);
}

// Searched each time rather than stored, so it stays right when other pages are removed.
int TTabSheet::pageIndex() const {
    if (!pageControl_) return -1;
    for (int i = 0; i < pageControl_->pageCount(); ++i)
        if (pageControl_->page(i) == this) return i;
    return -1;
}

// Hides only the tab; the page itself remains and can still be activated from code.
void TTabSheet::setTabVisible(bool v) {
    tabVisible_ = v;
    if (pageControl_) pageControl_->syncTabs();
}

void TTabSheet::applyCaption() {
    // The caption appears on the tab and not on the sheet, so the bar is rebuilt.
    if (pageControl_) pageControl_->syncTabs();
}

}  // namespace platform
