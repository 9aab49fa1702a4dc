#pragma once
#include <string>

#include "host/HostApi.h"

// A local calendar date and time, as the host hands out file dates.
struct HOST_API TDateTime {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0;

    static TDateTime Now();
    bool Valid() const { return Year > 0 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= 31; }
    bool operator==(const TDateTime&) const = default;
};
