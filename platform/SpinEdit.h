/*
 * A whole-number input with a step and optional limits, backed by a spin box.
 */
#pragma once

#include "platform/Control.h"

namespace platform {

class PLATFORM_API TSpinEdit : public TControl {
public:
    explicit TSpinEdit(TWinControl* parent);
    int value() const;
    void setValue(int v);
    // 0 for both limits means no limit.
    int minValue() const { return min_; }
    int maxValue() const { return max_; }
    void setMinValue(int v);
    void setMaxValue(int v);
    int increment() const;
    void setIncrement(int v);
    // Raised for changes made by code too, such as setValue or a limit that moves the value.
    TNotifyEvent OnChange;

private:
    void applyRange();
    int min_ = 0;
    int max_ = 0;
};

}  // namespace platform
