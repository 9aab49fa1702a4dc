#pragma once

#include <string>

#include "platform/Control.h"

namespace platform {

class PLATFORM_API TLabel : public TControl {
public:
    explicit TLabel(TWinControl* parent);
    bool transparent() const { return transparent_; }
    void setTransparent(bool t);
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool a);
    bool wordWrap() const;
    void setWordWrap(bool w);
    // A caption wider than the label ends in "…" and shows whole in the tooltip.
    bool ellipsis() const { return ellipsis_; }
    void setEllipsis(bool e);
    // The text on the screen (the caption, or its shortened form).
    std::string shownText() const;

protected:
    void applyCaption() override;
    void applyFont() override;
    void applyColor() override;

private:
    friend class LabelResizeFilter;
    void fitText();
    void elide();
    bool transparent_ = false;
    bool autoSize_ = true;
    bool ellipsis_ = false;
};

}  // namespace platform
