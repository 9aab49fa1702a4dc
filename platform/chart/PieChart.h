#pragma once
#include <string>
#include <vector>

#include "platform/Controls.h"

#define CHART_API __attribute__((visibility("default")))

namespace platform {

// One part of a whole: its name and its amount.
struct TChartSlice {
    std::string Name;
    double Amount = 0;
};

// A pie chart of the parts of a whole, each labelled with its amount and its share; parts of
// no amount are left out.
class CHART_API TPieChart : public TWinControl {
public:
    explicit TPieChart(TWinControl* parent);

    void setTitle(const std::string& title);
    void setSlices(const std::vector<TChartSlice>& slices);
    // The labels as shown ("名称 金额 (份额%)"), in the order of the slices.
    std::vector<std::string> labels() const;
    // Keeps the chart this share of its parent's width, never narrower than minWidth, as the
    // parent grows and shrinks (a chart aligned to a side of a page).
    void followParentWidth(double share, int minWidth);
};

}  // namespace platform
