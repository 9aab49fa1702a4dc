#include "platform/Edit.h"

#include <QLineEdit>

#include "platform/QtText.h"

namespace platform {

// ---- TEdit

TEdit::TEdit(TWinControl* parent) : TControl(parent, newWidget<QLineEdit>()) {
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

}  // namespace platform
