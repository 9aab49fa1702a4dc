/*
 * Works the module's window as a user would and keeps file dialogs from waiting on a person. The
 * page table maps a page number to its navigation button and tree. TWindowDriver shows the window
 * for its own lifetime, and Open clicks a page's button before Find looks up controls on a tab
 * sheet. TScriptedFileDialogs replaces the process's dialogs while it lives, so it has to exist
 * before the click that would ask for a file.
 */
#include "app/commands/WindowDriver.h"

#include "app/HostCommands.h"
#include "app/commands/Command.h"
#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"

const std::vector<TWindowPage>& WindowPages() {
    static const std::vector<TWindowPage> pages = {
        {0, "btnBudgetInfo", "page0-budget.png", "tlBudgetInfo", 1},
        {1, "btnCompileInfo", "page1-description.png", "", 0},
        {2, "btnAttrInfo", "page2-characteristics.png", "tlAttrInfo", 2},
        {3, "btnCalcInfo", "page3-calculation.png", "tlCalcInfo", 3},
        {4, "btnTechNorm", "page4-indicators.png", "", 0},
        {6, "btnOnlineFiling", "page6-filing.png", "tlOnlineFiling", 8},
    };
    return pages;
}

const TWindowPage* FindWindowPage(int number) {
    // Searches by Number because it is not the index: page 6 stands at index 5, and 5 itself gives
    // null.
    for (const TWindowPage& page : WindowPages())
        if (page.Number == number) return &page;
    return nullptr;
}

std::string WindowPageNumbers() {
    std::string text;
    for (const TWindowPage& page : WindowPages())
        text += (text.empty() ? "" : ", ") + std::to_string(page.Number);
    return text;
}

TWindowDriver::TWindowDriver(TIntfBaseInfo& module) : Module(module), Window(module.Form) {
    // A throw here means the destructor never runs, so hide() can count on a window.
    if (!Window) throw ECommandError(HostExit::Failure, "the module has no window");
    Window->show();
}

TWindowDriver::~TWindowDriver() {
    Window->hide();
}

bool TWindowDriver::Open(const TWindowPage& page) {
    platform::TControl* button = Window->findControl(page.Button);
    // A hidden button counts as a missing one, so a page the user could not reach is not opened.
    if (!button || !button->visible()) return false;
    button->click();
    Module.RefreshView();
    return true;
}

platform::TControl* TWindowDriver::Find(const std::string& container,
                                        const std::string& name) const {
    // dynamic_cast passes null through, so a missing container and a control that cannot hold
    // others both end in null.
    auto* sheet = dynamic_cast<platform::TWinControl*>(Window->findControl(container));
    return sheet ? sheet->findControl(name) : nullptr;
}

TScriptedFileDialogs::TScriptedFileDialogs(std::string file)
    : File(std::move(file)), Previous(GetHostDialogs()) {
    // Previous was read in the initializer list, before this call replaces it; the destructor
    // needs it to put the old dialogs back.
    SetHostDialogs(this);
    SetShellLauncher([](const std::string&) {});
}

TScriptedFileDialogs::~TScriptedFileDialogs() {
    SetHostDialogs(Previous);
    SetShellLauncher({});
}

bool TScriptedFileDialogs::ExecOpenDlg(std::string& fileName, const std::string&,
                                       const std::string&) {
    // Overwrites whatever name the caller proposed and returns true, as if the user had confirmed.
    fileName = File;
    ++Count;
    return true;
}

bool TScriptedFileDialogs::ExecSaveDlg(std::string& fileName, const std::string&,
                                       const std::string&, const std::string&) {
    fileName = File;
    ++Count;
    return true;
}

int TScriptedFileDialogs::ShowQueryMsg(const std::string&) {
    return idNo;
}
