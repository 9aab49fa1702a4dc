/*
 * Wraps a QCheckBox and fires OnClick from its toggled signal, so a user's click, click() and a
 * setChecked() that changes the state each notify once.
 */
#include "platform/CheckBox.h"

#include <QCheckBox>

#include "platform/QtText.h"

namespace platform {

// ---- TCheckBox

TCheckBox::TCheckBox(TWinControl* parent) : TControl(parent, newWidget<QCheckBox>()) {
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
// Doesn't call OnClick itself; the toggled signal does that.
void TCheckBox::click() {
    setChecked(!checked());
}
void TCheckBox::applyCaption() {
    static_cast<QCheckBox*>(widget())->setText(qs(caption()));
}

}  // namespace platform
