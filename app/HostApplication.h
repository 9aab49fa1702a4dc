#pragma once
#include <exception>
#include <functional>
#include <string>

// Prepares the process for the module's windows: the Qt application of the reference host
// (which catches what an event handler raises, tells the user and goes on, so the document
// stays open and intact), the off-screen platform when there is no display, and the real
// dialogs as the host utility package's dialogs.
void PrepareHostApplication();

class QCoreApplication;
// Installs Qt's own translations of its dialogs and buttons (Chinese for this window's
// language); false when none is installed.
bool LoadQtTranslations(QCoreApplication& app);

// True for the data package's refusal of a save because another user changed the item since
// it was read (nothing was overwritten).
bool IsChangedByAnotherUser(const std::exception& error);

// While it lives, a save of the window that another user's change refused is followed, once
// the user was told, by this reload of the document (the items as the store now holds them,
// shown in the window); the latest one made counts. Without one the window goes on as it is.
class TConflictReload {
public:
    explicit TConflictReload(std::function<void()> reload);
    ~TConflictReload();
    TConflictReload(const TConflictReload&) = delete;
    TConflictReload& operator=(const TConflictReload&) = delete;

    // Runs the reload that counts now; an error of its own is shown as the window's are.
    static void Run();

private:
    std::function<void()> Reload;
    TConflictReload* Previous;
};
