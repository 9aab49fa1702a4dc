#pragma once

#include <chrono>

#include "platform/Control.h"

namespace platform {

class PLATFORM_API TMonthCalendar : public TControl {
public:
    explicit TMonthCalendar(TWinControl* parent);
    std::chrono::year_month_day date() const;
    void setDate(std::chrono::year_month_day d);
    // The user picks a day: sets the date and fires OnClick.
    void pickDate(std::chrono::year_month_day d);
    static std::chrono::year_month_day today();
    // The height that shows the month's title and all six week rows in the window's font.
    int neededHeight() const;
};

}  // namespace platform
