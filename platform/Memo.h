#pragma once

#include <string>
#include <vector>

#include "platform/Control.h"

namespace platform {

enum class TScrollStyle { None, Horizontal, Vertical, Both };

class PLATFORM_API TMemo : public TControl {
public:
    explicit TMemo(TWinControl* parent);
    std::string text() const;
    // Lines may be separated by LF or CR LF.
    void setText(const std::string& text);
    std::vector<std::string> lines() const;
    bool readOnly() const;
    void setReadOnly(bool r);
    TScrollStyle scrollBars() const { return scrollBars_; }
    void setScrollBars(TScrollStyle s);
    bool wordWrap() const;
    void setWordWrap(bool w);
    TNotifyEvent OnChange;

private:
    TScrollStyle scrollBars_ = TScrollStyle::None;
};

}  // namespace platform
