#include "platform/Memo.h"

#include <QPlainTextEdit>

#include "platform/QtText.h"

namespace platform {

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
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    static_cast<QPlainTextEdit*>(widget())->setPlainText(t);
}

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

}  // namespace platform
