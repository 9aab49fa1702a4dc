#include "platform/Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <deque>
#include <filesystem>

#include "platform/Form.h"
#include "platform/Framework.h"
#include "platform/QtText.h"

namespace platform {

namespace {

// Answers are used in the order they were queued. In open and save an entry without a value is a
// queued cancel, which is not the same as an empty queue: that one falls through to the user or to
// the headless default.
struct Script {
    std::deque<std::optional<std::string>> open;
    std::deque<std::optional<std::string>> save;
    std::deque<bool> questions;
    std::deque<int> saveChanges;
    bool interactive = false;
    std::deque<std::function<TModalResult(TForm&)>> modal;
    std::vector<TDialogRecord> history;
};

// Built on first use. The reference stays good after reset(), which assigns a fresh Script into
// the same object.
Script& script() {
    static Script s;
    return s;
}

// Parent for the Qt boxes; null when no form is active, which leaves the box without a parent.
QWidget* activeWindow() {
    if (Screen && Screen->ActiveForm()) return Screen->ActiveForm()->widget();
    return nullptr;
}

// Empty fields are kept, so descriptions stay at even and patterns at odd positions: "A||B" gives
// "A", "" and "B". Text without a bar comes back as one field.
std::vector<std::string> splitBar(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t bar = s.find('|', start);
        out.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

}  // namespace

std::string qtFilter(const std::string& filter) {
    if (filter.empty()) return {};
    const auto parts = splitBar(filter);
    std::string out;
    // Takes the fields two at a time: "Excel|*.xls;*.xlsx|All|*.*" becomes "Excel (*.xls
    // *.xlsx);;All (*.*)". A last description without a pattern serves as its own pattern.
    for (size_t i = 0; i < parts.size(); i += 2) {
        std::string pattern = i + 1 < parts.size() ? parts[i + 1] : parts[i];
        for (char& c : pattern)
            if (c == ';') c = ' ';
        if (!out.empty()) out += ";;";
        // A description that names its pattern already ("导出EXCEL(*.XLS)") shows it once.
        if (parts[i].find("(" + pattern + ")") != std::string::npos)
            out += parts[i];
        else
            out += parts[i] + " (" + pattern + ")";
    }
    return out;
}

// "report" with ".xls" and "/data" gives "/data/report.xls", while "report.v2" gets no extension
// because a dot in the last component counts as one. Dots in folder names do not matter, since
// only the last component is searched.
std::string completeFileName(const std::string& name, const std::string& defaultExt,
                             const std::string& initialDir) {
    namespace fs = std::filesystem;
    // Without this an empty name would turn into the initial folder itself.
    if (name.empty()) return name;
    fs::path p(name);
    if (p.is_relative() && !initialDir.empty()) p = fs::path(initialDir) / p;
    std::string ext = defaultExt;
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    const std::string last = p.filename().string();
    if (!ext.empty() && !last.empty() && last.find('.') == std::string::npos) p += "." + ext;
    return p.string();
}

std::string chooseFile(QWidget* parent, bool save, const std::string& title,
                       const std::string& folder, const std::string& filter,
                       const std::string& defaultSuffix, const std::string& preset,
                       bool askReplace) {
    // Qt's own caption of an untitled dialog is English.
    const std::string caption = !title.empty() ? title : save ? "保存" : "打开";
    QFileDialog dlg(parent, qs(caption), qs(folder), qs(filter));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setViewMode(QFileDialog::List);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    std::string suffix = defaultSuffix;
    if (!suffix.empty() && suffix.front() == '.') suffix.erase(0, 1);
    if (!suffix.empty()) dlg.setDefaultSuffix(qs(suffix));
    dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围："));
    dlg.setLabelText(QFileDialog::FileName, QStringLiteral("文件名："));
    dlg.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型："));
    dlg.setLabelText(QFileDialog::Accept, save ? QStringLiteral("保存") : QStringLiteral("打开"));
    dlg.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    if (!preset.empty()) dlg.selectFile(qs(preset));
    for (;;) {
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
        const QString chosen = dlg.selectedFiles().front();
        if (!save || !askReplace || !QFileInfo::exists(chosen)) return us(chosen);
        QMessageBox box(QMessageBox::Question, qs(title),
                        QStringLiteral("文件 %1 已存在。\n要替换它吗？").arg(chosen),
                        QMessageBox::NoButton, parent);
        QPushButton* replace = box.addButton(QStringLiteral("替换(&R)"), QMessageBox::AcceptRole);
        QPushButton* keep = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setDefaultButton(keep);
        box.setEscapeButton(keep);
        box.exec();
        if (box.clickedButton() == replace) return us(chosen);
    }
}

void ShowMessage(const std::string& text) {
    auto& s = script();
    TDialogRecord r{TDialogKind::Message, text, {}, {}, {}, {}, false, 1};
    if (!dialogs::headless()) {
        QMessageBox box(QMessageBox::Information, qs(Application ? Application->Title : ""),
                        qs(text), QMessageBox::NoButton, activeWindow());
        box.setEscapeButton(static_cast<QAbstractButton*>(
            box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole)));
        box.exec();
        r.answered = true;
    }
    s.history.push_back(r);
}

int ShowQueryMsg(const std::string& text, bool defaultYes) {
    auto& s = script();
    TDialogRecord r{TDialogKind::Question, text, {}, {}, {}, {}, false, idNo};
    if (!s.questions.empty()) {
        r.answered = true;
        r.result = s.questions.front() ? idYes : idNo;
        s.questions.pop_front();
    } else if (!dialogs::headless()) {
        r.answered = true;
        // Buttons in the window's language, whatever Qt's own translation has.
        QMessageBox box(QMessageBox::Question, qs(Application ? Application->Title : ""), qs(text),
                        QMessageBox::NoButton, activeWindow());
        QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(defaultYes ? yes : no);
        box.setEscapeButton(no);
        box.exec();
        r.result = box.clickedButton() == yes ? idYes : idNo;
    }
    s.history.push_back(r);
    return r.result;
}

int ShowSaveChangesQuery(const std::string& text) {
    auto& s = script();
    TDialogRecord r{TDialogKind::SaveChanges, text, {}, {}, {}, {}, false, idCancel};
    if (!s.saveChanges.empty()) {
        r.answered = true;
        r.result = s.saveChanges.front();
        s.saveChanges.pop_front();
    } else if (!dialogs::headless()) {
        r.answered = true;
        QMessageBox box(QMessageBox::Question, qs(Application ? Application->Title : ""), qs(text),
                        QMessageBox::NoButton, activeWindow());
        // In the window's language, whatever Qt's own translation says.
        QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
        QPushButton* discard =
            box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setDefaultButton(save);
        // Esc and closing the box count as a click on this button, so both end as idCancel below.
        box.setEscapeButton(cancel);
        box.exec();
        r.result = box.clickedButton() == save      ? idYes
                   : box.clickedButton() == discard ? idNo
                                                    : idCancel;
    }
    s.history.push_back(r);
    return r.result;
}

bool ExecOpenDlg(std::string& fileName, const std::string& filter, const std::string& initialDir,
                 const std::string& title) {
    auto& s = script();
    TDialogRecord r{TDialogKind::Open, title, fileName, filter, {}, initialDir, false, 0};
    std::optional<std::string> chosen;
    if (!s.open.empty()) {
        r.answered = true;
        chosen = s.open.front();
        s.open.pop_front();
        if (chosen) *chosen = completeFileName(*chosen, {}, initialDir);
    } else if (!dialogs::headless()) {
        r.answered = true;
        const std::string f =
            chooseFile(activeWindow(), false, title, initialDir, qtFilter(filter));
        if (!f.empty()) chosen = f;
    }
    if (chosen) {
        fileName = *chosen;
        r.fileName = *chosen;
        r.result = 1;
    }
    s.history.push_back(r);
    return chosen.has_value();
}

bool ExecSaveDlg(std::string& fileName, const std::string& filter, const std::string& defaultExt,
                 const std::string& initialDir, const std::string& title) {
    auto& s = script();
    TDialogRecord r{TDialogKind::Save, title, fileName, filter, defaultExt, initialDir, false, 0};
    std::optional<std::string> chosen;
    if (!s.save.empty()) {
        r.answered = true;
        chosen = s.save.front();
        s.save.pop_front();
    } else if (!dialogs::headless()) {
        r.answered = true;
        const std::string f = chooseFile(activeWindow(), true, title, initialDir, qtFilter(filter),
                                         defaultExt, fileName);
        if (!f.empty()) chosen = f;
    }
    if (chosen && !chosen->empty()) {
        fileName = completeFileName(*chosen, defaultExt, initialDir);
        r.fileName = fileName;
        r.result = 1;
        s.history.push_back(r);
        return true;
    }
    s.history.push_back(r);
    return false;
}

namespace dialogs {

void answerOpen(std::optional<std::string> path) {
    script().open.push_back(std::move(path));
}
void answerSave(std::optional<std::string> typed) {
    script().save.push_back(std::move(typed));
}
void answerQuestion(bool yes) {
    script().questions.push_back(yes);
}
void answerSaveChanges(int answer) {
    script().saveChanges.push_back(answer);
}
void answerModal(std::function<TModalResult(TForm&)> answer) {
    script().modal.push_back(std::move(answer));
}

// Refers to the live list: later dialogs append to it and reset() empties it, so copy what has to
// last.
const std::vector<TDialogRecord>& history() {
    return script().history;
}

void reset() {
    // Carried over the reset, because the fresh Script would switch it off.
    const bool interactive = script().interactive;
    script() = Script{};
    script().interactive = interactive;
}

void setInteractive(bool on) {
    script().interactive = on;
}

int pendingAnswers() {
    const auto& s = script();
    return static_cast<int>(s.open.size() + s.save.size() + s.questions.size() + s.modal.size() +
                            s.saveChanges.size());
}

// The interactive switch comes first and overrides the platform. An empty platform name means
// there is no Qt GUI application yet, so no box could be opened.
bool headless() {
    if (script().interactive) return false;
    const QString p = QGuiApplication::platformName();
    return p.isEmpty() || p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

std::optional<std::function<TModalResult(TForm&)>> takeModalAnswer() {
    auto& q = script().modal;
    if (q.empty()) return std::nullopt;
    // Leaves the queue before the caller runs it, so a modal form opened from inside the answer
    // gets the next entry.
    auto a = std::move(q.front());
    q.pop_front();
    return a;
}

// showModal calls this after the form has closed, so a nested modal form stands before its outer
// one in the history.
void recordModal(const std::string& caption, bool answered, TModalResult r) {
    script().history.push_back(
        TDialogRecord{TDialogKind::Modal, caption, {}, {}, {}, {}, answered, static_cast<int>(r)});
}

}  // namespace dialogs

}  // namespace platform
