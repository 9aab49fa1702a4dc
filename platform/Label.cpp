#include "platform/Label.h"

#include <QEvent>
#include <QLabel>

#include "platform/QtText.h"

namespace platform {

// ---- TLabel

TLabel::TLabel(TWinControl* parent) : TControl(parent, newWidget<QLabel>()) {
    auto* l = static_cast<QLabel*>(widget());
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setTextFormat(Qt::PlainText);
    setBounds(0, 0, 0, 0);
    fitText();
}

// Shortens the label's text again whenever its width changes.
class LabelResizeFilter : public QObject {
public:
    explicit LabelResizeFilter(TLabel* label) : QObject(label->widget()), label_(label) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) label_->elide();
        return false;
    }

private:
    TLabel* label_;
};

void TLabel::applyCaption() {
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

std::string TLabel::shownText() const {
    return us(static_cast<QLabel*>(widget())->text());
}

void TLabel::elide() {
    if (!ellipsis_) return;
    auto* l = static_cast<QLabel*>(widget());
    // Blanks at the end take no room on the screen.
    const QString full = qs(caption());
    QString text = full;
    while (text.endsWith(u' ')) text.chop(1);
    const QString shown = l->fontMetrics().elidedText(text, Qt::ElideRight, l->width());
    l->setText(shown == text ? full : shown);
    l->setToolTip(shown == text ? QString() : text);
}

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
    if (!autoSize_ || wordWrap()) return;
    const QSize s = widget()->sizeHint();
    if (s.width() != width() || s.height() != height())
        setBounds(left(), top(), s.width(), s.height());
}

}  // namespace platform
