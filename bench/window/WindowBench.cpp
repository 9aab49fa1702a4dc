// The module's window on a large document, as `baseinfo-host show --read-only` opens it:
// the time from the start of the opening to the first page painted, each page switch of the
// navigation (the click, the page's refresh, the paint), and the required-item check.
//   bench_window BIN_DIR DOCUMENT
// BIN_DIR is the build's bin folder (the plug-in and the sample installation). Goals at a
// million items: first paint 1.5 s, a page switch 200 ms, the check 100 ms.
#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "app/HostApplication.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "app/commands/WindowDriver.h"
#include "host/Utils.h"
#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What a person sees: the window painted now, every event it waits for handled.
void Paint(TIntfForm& form) {
    QApplication::processEvents();
    if (QWidget* widget = form.widget()) widget->repaint();
    QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_window BIN_DIR DOCUMENT\n");
        return 1;
    }
    try {
        const std::string bin = argv[1];
        SetAppDir(bin);
        PrepareHostApplication();
        TPluginLibrary library(bin + "/libBaseInfo.so");
        TSessionOptions options;
        options.ReadOnly = true;
        options.Window = true;
        const Clock::time_point start = Clock::now();
        THostSession session(library, argv[2], options);
        TIntfForm* form = session.Module().Form;
        if (!form) throw std::runtime_error("the module has no window");
        form->show();
        session.Module().RefreshView();
        Paint(*form);
        std::printf("window: first paint %.0f ms\n", MsSince(start));
        {
            TWindowDriver window(session.Module());
            for (int round = 0; round < 2; ++round) {
                for (const TWindowPage& page : WindowPages()) {
                    const Clock::time_point at = Clock::now();
                    if (!window.Open(page)) continue;
                    Paint(*form);
                    std::printf("window: switch to page %d%s %.0f ms\n", page.Number,
                                round ? " (again)" : "", MsSince(at));
                }
            }
            const Clock::time_point at = Clock::now();
            std::string message;
            session.Module().CheckRequired(message, 7, false);
            std::printf("window: required-item check %.0f ms\n", MsSince(at));
        }
        session.Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_window: %s\n", e.what());
        return 1;
    }
    return 0;
}
