/*
 * Wraps a QSpinBox: value and step live in the box, while the limits are kept here and pushed to
 * it by applyRange after each change.
 */
#include "platform/SpinEdit.h"

#include <QSpinBox>
#include <climits>

namespace platform {

// ---- TSpinEdit

TSpinEdit::TSpinEdit(TWinControl* parent) : TControl(parent, newWidget<QSpinBox>()) {
    auto* s = static_cast<QSpinBox*>(widget());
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

// A maximum below the minimum is raised to it. Setting 5 and then 10 as limits passes through the
// range 5 to 5, which already pulls a smaller value up to 5.
void TSpinEdit::applyRange() {
    auto* s = static_cast<QSpinBox*>(widget());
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

}  // namespace platform
