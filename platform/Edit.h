#pragma once

#include <string>

#include "platform/Control.h"

namespace platform {

class PLATFORM_API TEdit : public TControl {
public:
    explicit TEdit(TWinControl* parent);
    std::string text() const;
    void setText(const std::string& text);
    bool readOnly() const;
    void setReadOnly(bool r);
    TNotifyEvent OnChange;
};

}  // namespace platform
