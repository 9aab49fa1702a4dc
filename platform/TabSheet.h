#pragma once

#include "platform/WinControl.h"

namespace platform {

class TPageControl;

// A page of a page control, or a plain container when its parent is no page control.
class PLATFORM_API TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TWinControl* parent);
    ~TTabSheet() override;
    TPageControl* pageControl() const { return pageControl_; }
    int pageIndex() const;
    bool tabVisible() const { return tabVisible_; }
    void setTabVisible(bool v);

protected:
    void applyCaption() override;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
};

}  // namespace platform
