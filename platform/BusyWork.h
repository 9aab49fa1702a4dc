#pragma once
#include <memory>
#include <string>

#include "platform/Api.h"

namespace platform {

// Long work on the window's thread: the wait cursor from the start and, once the work has
// taken longer than the delay (half a second), a progress window that follows step(). Only
// the outermost of nested scopes shows anything. Without a screen (offscreen) a progress
// window comes only while some window is shown; without an application nothing at all.
class PLATFORM_API TBusyWork {
public:
    // total: the number of steps, 0 when it is not known (the bar then only moves).
    explicit TBusyWork(const std::string& caption, int total = 0, int delayMs = 500);
    ~TBusyWork();
    TBusyWork(const TBusyWork&) = delete;
    TBusyWork& operator=(const TBusyWork&) = delete;

    // done steps so far; cheap enough to call for every row.
    void step(int done);
    // Whether the progress window is up.
    bool progressShown() const;

    // Whether any busy work is running (the wait cursor is set).
    static bool active();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
