#pragma once
#include <QMainWindow>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QMenu;
class TPluginLibrary;
class THostSession;
class TBaseInfoExtension;
class TWindowHold;
class TConflictReload;

// The reference host as a desktop program: menus and a status bar around the module's form.
// 文件 creates a document from a description, opens, reopens a recent one, saves a copy under
// another name, closes and quits; 编辑 and 报表 reach the module's extension (undo, redo,
// find, report) and its indicator export; 帮助 names the versions. The status bar shows the
// document's path, whether it is read only, and whether anything changed since it was opened.
// A document another window holds, or one this program may not write, opens read-only.
class THostMainWindow : public QMainWindow {
public:
    explicit THostMainWindow(TPluginLibrary& library);
    ~THostMainWindow() override;

    // Why a document did not open: the exit code a command gives for it and the message.
    struct TOpenFailure {
        int Code = 0;
        std::string Message;
    };
    // Opens path in place of the open document, which stays open when path does not open
    // (or the user keeps its unsaved text); false with a message box, unless quiet, and the
    // reason in failure. A held document is asked about when there is a display.
    bool openDocument(const std::string& path, bool quiet = false, TOpenFailure* failure = nullptr);
    void closeDocument();
    // Whether the open document may close now: open cell edits are taken over and unsaved
    // description text is asked about; false when the user keeps it.
    bool documentMayClose();
    // 另存为 without its dialog: copies the open document to target through `copy` and goes
    // on in the copy. A file that is there is replaced only when overwrite (the copy is made
    // whole beside it first), never the open document itself or one another window holds;
    // false with the reason (in Chinese) otherwise.
    bool saveCopyTo(const std::string& target, std::string* error = nullptr,
                    bool overwrite = false);
    bool hasDocument() const { return Session != nullptr; }
    // The open document with its module; none without one.
    THostSession* session() const { return Session.get(); }

    // The status bar's texts, joined by " | ".
    std::string statusText() const;
    // By its title without the mnemonic ("文件" for "文件(&F)").
    QMenu* menuNamed(const QString& title) const;
    QAction* actionNamed(const QString& text) const;
    // Enables the actions and fills the status bar for the document as it is now.
    void updateState();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void checkRequired();
    void newFromDescription();
    void openWithDialog();
    // 文件 → 比较…: the differences of the open document and another one.
    void compareWithDialog();
    void saveCopyAs();
    void exportPdf();
    void exportExcel();
    void about();
    void rememberRecent(const std::string& path);
    void fillRecent();
    TBaseInfoExtension* extension() const;
    // The open document's folder, where the file dialogs start; none for a server's.
    std::string documentFolder() const;

    TPluginLibrary& Library;
    std::unique_ptr<THostSession> Session;
    // A save another user's change refused: the document is read again and shown.
    std::unique_ptr<TConflictReload> Reload;
    // The window holds a document it may edit, as `show` does, for as long as it shows it;
    // a read-only one it does not.
    std::unique_ptr<TWindowHold> Hold;
    bool readOnly() const;
    QWidget* FormWidget = nullptr;  // the module's; handed back before the session closes
    QMenu* RecentMenu = nullptr;
    QLabel* PathLabel = nullptr;
    QLabel* StateLabel = nullptr;
    QLabel* ChangedLabel = nullptr;
};
