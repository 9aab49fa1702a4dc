#pragma once

#include "platform/WinControl.h"

namespace platform {

enum class TBevel { None, Lowered, Raised };

// A panel: a container with an optional bevel and a centred caption.
class PLATFORM_API TPanel : public TWinControl {
public:
    explicit TPanel(TWinControl* parent);
    TBevel bevelOuter() const { return bevelOuter_; }
    void setBevelOuter(TBevel b);
    int bevelWidth() const { return bevelWidth_; }
    void setBevelWidth(int w);
    TRect clientRect() const override;

private:
    TBevel bevelOuter_ = TBevel::Raised;
    int bevelWidth_ = 1;
};

}  // namespace platform
