#pragma once

#include "platform/Control.h"

namespace platform {

class PLATFORM_API TCheckBox : public TControl {
public:
    explicit TCheckBox(TWinControl* parent);
    bool checked() const;
    // Fires OnClick when the state changes, as a click does.
    void setChecked(bool c);
    void click() override;

protected:
    void applyCaption() override;
};

}  // namespace platform
