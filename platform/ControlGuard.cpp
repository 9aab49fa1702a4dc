/*
 * Follows a control through a QPointer to its widget, which Qt clears when the widget is
 * destroyed, so alive() never touches the control itself.
 */
#include "platform/ControlGuard.h"

#include <QPointer>
#include <QWidget>

#include "platform/Controls.h"

namespace platform {

struct TControlGuard::Watch {
    QPointer<QWidget> Widget;
};

TControlGuard::TControlGuard() : watch_(std::make_unique<Watch>()) {}

TControlGuard::~TControlGuard() = default;

void TControlGuard::reset(const TControl* control) {
    watch_->Widget = control ? control->widget() : nullptr;
}

bool TControlGuard::alive() const {
    return !watch_->Widget.isNull();
}

}  // namespace platform
