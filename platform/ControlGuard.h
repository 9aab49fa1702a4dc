#pragma once
#include <memory>

#include "platform/Api.h"

namespace platform {

class TControl;

// Whether a control is still there: the window may free its controls before the objects
// that keep pointers to them. Watches the control's widget, which goes with the control
// and also when its parent widget is freed first.
class PLATFORM_API TControlGuard {
public:
    TControlGuard();
    ~TControlGuard();
    TControlGuard(const TControlGuard&) = delete;
    TControlGuard& operator=(const TControlGuard&) = delete;

    // Watches that control from now on; none watches nothing.
    void reset(const TControl* control);
    bool alive() const;
    explicit operator bool() const { return alive(); }

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

}  // namespace platform
