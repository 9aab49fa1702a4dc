#pragma once

#include <string>
#include <vector>

#include "platform/Control.h"

namespace platform {

// A control that holds other controls and lays them out by align and anchors.
class PLATFORM_API TWinControl : public TControl {
public:
    TWinControl(TWinControl* parent, QWidget* widget);
    // A plain container.
    explicit TWinControl(TWinControl* parent);
    ~TWinControl() override;

    int controlCount() const { return static_cast<int>(children_.size()); }
    TControl* control(int index) const { return children_.at(static_cast<size_t>(index)); }
    // Searches the children, then their children, by name.
    TControl* findControl(const std::string& name) const;

    // The area children are aligned in, in this control's coordinates.
    virtual TRect clientRect() const;
    int clientWidth() const { return clientRect().width(); }
    int clientHeight() const { return clientRect().height(); }

    // Places aligned and anchored children; runs on every size change.
    virtual void realign();

protected:
    friend class TControl;
    // Children whose geometry this control manages itself (pages of a page control).
    virtual bool placesChild(const TControl*) const { return true; }

private:
    void addChild(TControl* c);
    void removeChild(TControl* c);
    std::vector<TControl*> children_;
    bool realigning_ = false;
};

}  // namespace platform
