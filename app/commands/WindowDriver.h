#pragma once
#include <string>
#include <vector>

#include "host/Utils.h"

class TIntfBaseInfo;
class TIntfForm;
namespace platform {
class TControl;
}

// A page of the module's window as its navigation reaches it: the button that opens it,
// the file its picture gets, and its tree with the group of the items it shows (none, 0).
struct TWindowPage {
    int Number;
    const char* Button;
    const char* File;
    const char* Tree;
    int Group;
};

// The pages the navigation offers, in order. Page 5 has no button: it cannot be reached.
const std::vector<TWindowPage>& WindowPages();
const TWindowPage* FindWindowPage(int number);
// "0, 1, 2, 3, 4, 6": the page numbers for a message.
std::string WindowPageNumbers();

// The module's window, shown off screen while a command works through it as a user would,
// and hidden again after.
class TWindowDriver {
public:
    // Throws ECommandError when the module has no window.
    explicit TWindowDriver(TIntfBaseInfo& module);
    ~TWindowDriver();
    TWindowDriver(const TWindowDriver&) = delete;
    TWindowDriver& operator=(const TWindowDriver&) = delete;

    TIntfForm& Form() { return *Window; }
    // Clicks the page's navigation button; false when the window does not show it.
    bool Open(const TWindowPage& page);
    // A control by name inside the named container (a tab sheet), or none.
    platform::TControl* Find(const std::string& container, const std::string& name) const;

private:
    TIntfBaseInfo& Module;
    TIntfForm* Window;
};

// While it lives, the module's file dialogs answer with one file and the module's "open
// with the associated program" starts nothing; questions are answered "no".
class TScriptedFileDialogs : public THostDialogs {
public:
    explicit TScriptedFileDialogs(std::string file);
    ~TScriptedFileDialogs() override;
    TScriptedFileDialogs(const TScriptedFileDialogs&) = delete;
    TScriptedFileDialogs& operator=(const TScriptedFileDialogs&) = delete;

    bool ExecOpenDlg(std::string& fileName, const std::string& filter,
                     const std::string& initialDir) override;
    bool ExecSaveDlg(std::string& fileName, const std::string& filter,
                     const std::string& defaultExt, const std::string& initialDir) override;
    int ShowQueryMsg(const std::string& question) override;

    // How many file dialogs were answered: none means the command never reached one.
    int Answered() const { return Count; }

private:
    std::string File;
    THostDialogs* Previous;
    int Count = 0;
};
