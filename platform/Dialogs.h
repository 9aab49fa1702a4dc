#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Api.h"
#include "platform/Controls.h"

class QWidget;

namespace platform {

class TForm;

// The standard dialogs. Each call first takes a scripted answer of its kind when a test
// (or the headless host) queued one; otherwise it asks the user, and without a display it
// gives the cancel answer. Every call is recorded, answered or not.

// Information box with an OK button.
PLATFORM_API void ShowMessage(const std::string& text);
// Yes/no question; 6 means yes, 7 no.
PLATFORM_API int ShowQueryMsg(const std::string& text, bool defaultYes = false);
constexpr int idYes = 6;
constexpr int idNo = 7;
constexpr int idCancel = 2;
// Unsaved changes are about to go: "保存" gives idYes, "不保存" idNo, "取消" (and closing the
// box) idCancel.
PLATFORM_API int ShowSaveChangesQuery(const std::string& text);

// Filters are "description|pattern" pairs joined by "|", patterns separated by ";".
// True when the user chose a file; fileName then holds its full path.
PLATFORM_API bool ExecOpenDlg(std::string& fileName, const std::string& filter,
                              const std::string& initialDir, const std::string& title = {});
// True when the user confirmed; fileName (preset on entry) then holds the full path, with the
// default extension (given with or without its dot) added when the name has none.
PLATFORM_API bool ExecSaveDlg(std::string& fileName, const std::string& filter,
                              const std::string& defaultExt, const std::string& initialDir,
                              const std::string& title = {});

// The file dialog of the window's language: Chinese labels and buttons, the files as a list
// (without the type and size columns, which Qt names only in English). save: a save dialog
// that adds defaultSuffix to a name without one and, when askReplace, asks before a file that
// is there is chosen. The full path chosen, empty when cancelled.
PLATFORM_API std::string chooseFile(QWidget* parent, bool save, const std::string& title,
                                    const std::string& folder, const std::string& qtFilter,
                                    const std::string& defaultSuffix = {},
                                    const std::string& preset = {}, bool askReplace = true);

// Qt's filter text for "description|pattern|...".
PLATFORM_API std::string qtFilter(const std::string& filter);
// The name with the default extension added when its last component has none; a relative
// name is placed in the initial folder.
PLATFORM_API std::string completeFileName(const std::string& name, const std::string& defaultExt,
                                          const std::string& initialDir);

enum class TDialogKind { Message, Question, Open, Save, Modal, SaveChanges };

struct TDialogRecord {
    TDialogKind kind;
    std::string text;      // message, question or modal form caption
    std::string fileName;  // preset name (save) and the answer (open, save)
    std::string filter;
    std::string defaultExt;
    std::string initialDir;
    bool answered = false;  // a script or the user answered
    int result = 0;         // 6/7 for questions, 1/0 for file dialogs, the modal result
};

namespace dialogs {

// The next open dialog returns this path as the user's choice (no value: cancel).
PLATFORM_API void answerOpen(std::optional<std::string> path);
// The next save dialog returns this name as typed by the user (no value: cancel);
// the default extension and the initial folder apply as for a typed name.
PLATFORM_API void answerSave(std::optional<std::string> typed);
PLATFORM_API void answerQuestion(bool yes);
// The next save-changes question gets idYes, idNo or idCancel.
PLATFORM_API void answerSaveChanges(int answer);
// The next modal form is handed to this function while shown; it returns the result
// (or sets the form's modal result, e.g. by clicking one of its buttons).
PLATFORM_API void answerModal(std::function<TModalResult(TForm&)> answer);

PLATFORM_API const std::vector<TDialogRecord>& history();
// Clears the history and every answer not used yet.
PLATFORM_API void reset();
// Answers queued and not used yet.
PLATFORM_API int pendingAnswers();

// True when there is no screen to show a dialog on (offscreen or minimal platform) and the
// dialogs have not been made interactive.
PLATFORM_API bool headless();
// Shows the real message boxes even on the offscreen platform, for tests that answer them
// with keys and clicks.
PLATFORM_API void setInteractive(bool on);

// Used by TForm::showModal.
PLATFORM_API std::optional<std::function<TModalResult(TForm&)>> takeModalAnswer();
PLATFORM_API void recordModal(const std::string& caption, bool answered, TModalResult r);

}  // namespace dialogs

}  // namespace platform
