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

    // Closes the open document first; false (with a message box unless quiet) when the
    // document cannot be opened.
    bool openDocument(const std::string& path, bool quiet = false);
    void closeDocument();
    // 另存为 without its dialog: copies the open document to target through `copy` (never
    // over a document that is there) and goes on in the copy; false with the reason otherwise.
    bool saveCopyTo(const std::string& target, std::string* error = nullptr);
    bool hasDocument() const { return Session != nullptr; }
    // The open document with its module; none without one.
    THostSession* session() const { return Session.get(); }

    // The status bar's texts, joined by " | ".
    std::string statusText() const;
    QMenu* menuNamed(const QString& title) const;
    QAction* actionNamed(const QString& text) const;
    // Enables the actions and fills the status bar for the document as it is now.
    void updateState();

private:
    void buildMenus();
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
