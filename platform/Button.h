#pragma once

#include "platform/Control.h"

namespace platform {

enum class TModalResult : int {
    None = 0,
    OK = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7
};

class PLATFORM_API TButton : public TControl {
public:
    explicit TButton(TWinControl* parent);
    bool flat() const;
    void setFlat(bool f);
    // Clicking the button of a modal form closes it with this result.
    TModalResult modalResult = TModalResult::None;
    void click() override;
    // The default button of its panel or form: Return there presses it.
    bool isDefault() const;
    void setDefault(bool d);

protected:
    void applyCaption() override;
};

}  // namespace platform
