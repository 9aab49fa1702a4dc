/*
 * Wraps a QPushButton as a control. The clicked signal leads to click(), which runs OnClick
 * through TControl and then passes a modal result other than None to the parent form, if there is
 * one.
 */
#include "platform/Button.h"

#include <QPushButton>

#include "platform/Form.h"
#include "platform/QtText.h"

namespace platform {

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
    // The handler runs before modalResult is read, so a result it assigns to this button already
    // counts for this click.
    TControl::click();
    if (modalResult != TModalResult::None)
        if (auto* f = parentForm(this)) f->setModalResult(modalResult);
}

}  // namespace platform
