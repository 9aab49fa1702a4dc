/*
 * Shows one document at a time in the module's own form, framed by the host's menus and a status
 * bar. openDocument takes a hold on the document or falls back to read-only, builds the new
 * session while the old document is still open, and swaps them once nothing can refuse any more; a
 * document opened again over itself is closed first. closeDocument undoes this in order: the
 * form's widget, the hold, the reload handler, then the session. New and save-as run the command
 * line's commands inside the process and open the result through openDocument. A timer calls
 * updateState, which derives the labels and the menu state afresh from the session.
 */
#include "app/HostMainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "app/HostApplication.h"
#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "app/ReadOnlyWindow.h"
#include "app/RecentDocuments.h"
#include "app/commands/Command.h"
#include "host/AtomicFile.h"
#include "host/DocumentHold.h"
#include "host/HostError.h"
#include "host/IoModule.h"
#include "intf/BaseInfoExtension.h"
#include "intf/IntfApi.h"
#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"
#include "platform/Dialogs.h"
#include "platform/Toolbar.h"

namespace fs = std::filesystem;

namespace {

// Paths and messages are UTF-8 in std::string; q and u convert them to and from Qt's strings.
// Going through the local encoding instead could spoil Chinese names.
QString q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string u(const QString& text) {
    return text.toUtf8().toStdString();
}

// A message box whose button is in the window's language, whatever Qt's translation has.
void tell(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    // Also made the escape button, so that Esc and the box's close button answer like a click on
    // it.
    box.setEscapeButton(static_cast<QAbstractButton*>(
        box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole)));
    box.exec();
}

// Server names are compared as text. Files are compared by identity on disk, so a.db, ./a.db and a
// link to it count as one document; where the comparison fails, as with a missing file, the answer
// is false.
bool sameDocument(const std::string& a, const std::string& b) {
    if (TIoModule::IsServerName(a) || TIoModule::IsServerName(b)) return a == b;
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// Why a document did not open, as the window tells it.
QString openFailureText(const std::string& path, const EHostError* error) {
    const QString name = q(path);
    std::error_code ec;
    // Asked first, because a missing file explains the failure better than the kind of error it
    // led to.
    if (!TIoModule::IsServerName(path) && !fs::exists(path, ec))
        return QStringLiteral("文档 %1 不存在。").arg(name);
    // The error may be null: dynamic_cast then gives null as well, and the general texts at the
    // end apply.
    if (dynamic_cast<const EDocumentBusy*>(error))
        return QStringLiteral("文档 %1 正由另一程序写入，请稍后再试。").arg(name);
    if (dynamic_cast<const EDiskFull*>(error))
        return QStringLiteral("无法打开文档 %1：磁盘已满。").arg(name);
    if (TIoModule::IsServerName(path))
        return QStringLiteral("无法打开文档 %1：服务器没有应答，或文档已损坏。").arg(name);
    return QStringLiteral("无法打开文档 %1：文件已损坏，或不是基本信息文档。").arg(name);
}

}  // namespace

THostMainWindow::THostMainWindow(TPluginLibrary& library) : Library(library) {
    setWindowTitle(QStringLiteral("基本信息 - 参考宿主"));
    // As designed where the screen has room; within the screen where it has not.
    QSize size(1100, 780);
    // Each side is limited by itself. With 1024 by 768 available the limit is 1016 by 736, and the
    // window takes that size; on a large screen it stays 1100 by 780. Without a screen the
    // designed size stands.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(8, 32));
    resize(size);
    // Comes before updateState, which looks up the actions made here. The three labels below must
    // exist by then too.
    buildMenus();
    PathLabel = new QLabel(this);
    StateLabel = new QLabel(this);
    ChangedLabel = new QLabel(this);
    statusBar()->addWidget(PathLabel, 1);
    statusBar()->addPermanentWidget(StateLabel);
    statusBar()->addPermanentWidget(ChangedLabel);
    // Needs no clean-up: the main window disposes of its old central widget when the form's widget
    // takes the place.
    auto* placeholder = new QLabel(QStringLiteral("文件 → 打开 一个文档，或 新建 一个"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
    // Undo and edits happen inside the module: the state is looked at twice a second.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { updateState(); });
    timer->start(500);
    // Called once by hand, as the timer first fires after half a second.
    updateState();
}

// A document still open is saved and closed here, since closeEvent does no more than ask. It also
// takes the module's widget out of the window before Qt deletes the window's children.
THostMainWindow::~THostMainWindow() {
    closeDocument();
}

// The texts serve as keys as well: updateState finds actions through actionNamed by their full
// text, tab and key names included. A text changed here must be changed there too, or the action
// is no longer enabled and disabled.
void THostMainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(QStringLiteral("新建..."), this, [this] { newFromDescription(); });
    file->addAction(QStringLiteral("打开..."), QKeySequence::Open, this,
                    [this] { openWithDialog(); });
    RecentMenu = file->addMenu(QStringLiteral("最近打开"));
    file->addAction(QStringLiteral("另存为..."), this, [this] { saveCopyAs(); });
    file->addAction(QStringLiteral("比较…"), this, [this] { compareWithDialog(); });
    file->addAction(QStringLiteral("关闭"), this, [this] {
        if (!documentMayClose()) return;
        closeDocument();
        updateState();
    });
    file->addSeparator();
    // Goes through close(), so that closeEvent can ask the form as it does for the window's close
    // button.
    file->addAction(QStringLiteral("退出"), QKeySequence::Quit, this, [this] { close(); });

    // The keys of undo, redo and find belong to the module's window; the menu shows them.
    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    // The handlers fetch the extension at each click, because the session may have been replaced
    // since the menu was built; without a document they do nothing.
    edit->addAction(QStringLiteral("撤销\tCtrl+Z"), this, [this] {
        if (auto* e = extension()) e->Undo();
    });
    edit->addAction(QStringLiteral("重做\tCtrl+Y, Ctrl+Shift+Z"), this, [this] {
        if (auto* e = extension()) e->Redo();
    });
    edit->addAction(QStringLiteral("查找\tCtrl+F"), this, [this] {
        if (auto* e = extension()) e->ShowFind();
    });
    edit->addSeparator();
    edit->addAction(QStringLiteral("检查必填项\tF9"), this, [this] { checkRequired(); });

    QMenu* report = menuBar()->addMenu(QStringLiteral("报表(&R)"));
    report->addAction(QStringLiteral("打印预览\tCtrl+P"), this, [this] {
        if (auto* e = extension()) e->PreviewReport();
    });
    report->addAction(QStringLiteral("打印..."), this, [this] {
        if (auto* e = extension()) e->PrintReport();
    });
    report->addAction(QStringLiteral("导出 PDF..."), this, [this] { exportPdf(); });
    report->addAction(QStringLiteral("导出 Excel"), this, [this] { exportExcel(); });
    auto* chart = report->addAction(QStringLiteral("费用组成图"));
    chart->setCheckable(true);
    chart->setChecked(true);
    connect(chart, &QAction::toggled, this, [this](bool on) {
        if (auto* e = extension()) e->SetChartVisible(on);
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(QStringLiteral("关于"), this, [this] { about(); });
    // Needs RecentMenu, which is set above.
    fillRecent();
    // F10 opens the first menu, as on the other desktop programs.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    // Works wherever the focus is within this window, but not in other windows.
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, [this] {
        if (!menuBar()->actions().isEmpty()) {
            menuBar()->setFocus(Qt::MenuBarFocusReason);
            menuBar()->setActiveAction(menuBar()->actions().first());
        }
    });
}

// Looked up anew on each call, so that no pointer is kept beyond its session. It is null without a
// session, and callers test for that.
TBaseInfoExtension* THostMainWindow::extension() const {
    return Session ? FindBaseInfoExtension(&Session->Module()) : nullptr;
}

// Returns false when the open document declines to close, leaving failure untouched, or when the
// new one cannot be opened. In the second case failure receives the exit code and the message;
// without it the message goes to the error stream. quiet turns off the message boxes and the
// question about opening read-only.
bool THostMainWindow::openDocument(const std::string& path, bool quiet, TOpenFailure* failure) {
    if (!documentMayClose()) return false;
    // The document itself again: its own hold would stand in the way.
    if (Session && sameDocument(Session->Document().GetDBFile(), path)) closeDocument();
    // Refreshes the state even on failure, because the same document may have been closed just
    // above.
    const auto fail = [&](int code, const std::string& message, const QString& told) {
        if (failure) *failure = {code, message};
        if (!failure) std::cerr << "baseinfo-host: " << message << "\n";
        if (!quiet) platform::ShowMessage(u(told));
        updateState();
        return false;
    };
    // Kept in locals until the opening has succeeded: a failure on the way drops them and leaves
    // the window's members as they are.
    std::unique_ptr<TDocumentHold> hold;
    std::unique_ptr<THostSession> session;
    try {
        TSessionOptions options;
        // A document that cannot be written is opened read-only and without a hold.
        options.ReadOnly = !TIoModule::CanWrite(path);
        if (!options.ReadOnly) {
            TDocumentHolder holder;
            try {
                hold = holdForWindow(path, holder);
            } catch (const EDocumentReadOnly&) {  // a role that may only read takes no hold
                options.ReadOnly = true;
            }
            // No hold and not read-only means that another holder has the document, and holder now
            // describes it. The user may still choose to open it read-only.
            if (!hold && !options.ReadOnly) {
                // The user was asked already; no second message.
                if (quiet || !askReadOnly(path, holder)) {
                    // The fail function holds quiet by reference, so setting it here keeps its
                    // message box away while the code and message are still reported.
                    quiet = true;
                    return fail(HostExit::Held, heldMessage(path, holder), {});
                }
                options.ReadOnly = true;
            }
        }
        options.Window = true;
        session = std::make_unique<THostSession>(Library, path, std::move(options));
    } catch (const ECommandError& e) {
        // An error of this type brings its own exit code, which is passed on unchanged.
        return fail(e.Code, e.what(), openFailureText(path, nullptr));
    } catch (const EHostError& e) {
        // The error itself goes along, so that the user's text can tell a busy document or a full
        // disk from a damaged file.
        return fail(hostErrorExit(e), "cannot open document " + path + ": " + e.what(),
                    openFailureText(path, &e));
    } catch (const std::exception& e) {
        return fail(HostExit::Document, "cannot open document " + path + ": " + e.what(),
                    openFailureText(path, nullptr));
    }
    // Opened: the document that was open goes now.
    closeDocument();
    Session = std::move(session);
    // Constructing it makes it the reload that counts. closeDocument has reset the earlier one by
    // now; if that were still alive, the new one would keep a pointer to it as Previous while this
    // assignment destroys it.
    Reload = std::make_unique<TConflictReload>([this] {
        if (Session) Session->Reload();
        updateState();
    });
    TIntfForm* form = Session->Module().Form;
    if (form) {
        // Remembered so that closeDocument can recognise the module's widget among the window's
        // own and give it back.
        FormWidget = form->widget();
        setCentralWidget(FormWidget);
        // The form's own show: the module's window counts itself shown.
        form->show();
        Session->Module().RefreshView();
    }
    // Takes over the hold, which is null for a session opened read-only. The callback puts its
    // notes into the status bar and refreshes the state at once.
    Hold = std::make_unique<TWindowHold>(std::move(hold), *Session, form,
                                         [this](const std::string& note) {
                                             statusBar()->showMessage(q(note));
                                             updateState();
                                         });
    // Stored as an absolute path, since a relative one would mean another file when the host is
    // started from another folder. A server name is no path and stays as it is.
    rememberRecent(TIoModule::IsServerName(path) ? path : fs::absolute(path).string());
    updateState();
    return true;
}

// Lets the form ask or refuse; with no document or no form nothing stands in the way.
// closeDocument does not ask, so this comes first wherever the user may still say no.
bool THostMainWindow::documentMayClose() {
    if (!Session || !Session->Module().Form) return true;
    return Session->Module().Form->closeQuery();
}

void THostMainWindow::closeEvent(QCloseEvent* event) {
    // The window manager's close button keeps what was typed, as 文件→关闭 does.
    if (!documentMayClose()) {
        // An ignored close event leaves the window open.
        event->ignore();
        return;
    }
    event->accept();
}

// Does nothing without a session, so it may be called again, as the destructor does after the menu
// has closed the document.
void THostMainWindow::closeDocument() {
    if (!Session) return;
    // The form belongs to the module: taken back before the module goes.
    if (FormWidget && centralWidget() == FormWidget) {
        // Takes the widget out without deleting it. Setting the new label directly would have Qt
        // delete the old central widget, which the module still owns.
        takeCentralWidget();
        FormWidget->hide();
        // Without a parent the widget no longer goes when the window is destroyed.
        FormWidget->setParent(nullptr);
        setCentralWidget(new QLabel(QStringLiteral("没有打开的文档"), this));
    }
    FormWidget = nullptr;
    // Read before the hold goes, because readOnly asks the hold as well.
    const bool wasReadOnly = readOnly();
    // Was built on the session and the form, so it goes before them.
    Hold.reset();
    Reload.reset();
    // The items were stored as they changed; what the save adds (the modification date,
    // the computed items) may fail, and the document still closes, never half open.
    std::string failed;
    // Copied now, as the message at the end is shown after the session is gone.
    const std::string path = Session->Document().GetDBFile();
    try {
        if (!wasReadOnly) Session->Save();
        Session->Close();
    } catch (const std::exception& e) {
        failed = e.what();
    }
    // Comes before the message: if events run while that is shown, updateState finds no session
    // instead of one half closed.
    Session.reset();
    if (!failed.empty()) platform::ShowMessage("关闭文档 " + path + " 时未能保存：" + failed);
}

void THostMainWindow::newFromDescription() {
    const std::string source =
        platform::chooseFile(this, false, "新建：工程描述", {}, "工程描述 (*.json)");
    // An empty name means that the dialog was cancelled.
    if (source.empty()) return;
    std::string target;
    // A new document never replaces a file: another name is asked for instead.
    for (;;) {
        target = platform::chooseFile(this, true, "新建：文档", {}, "文档 (*.db)", "db", {}, false);
        if (target.empty()) return;
        std::error_code ec;
        if (!fs::exists(target, ec)) break;
        tell(QMessageBox::Warning, this, QStringLiteral("新建"),
             QStringLiteral("文件 %1 已存在。\n新建不替换已有的文件，请另选文件名。")
                 .arg(q(target)));
    }
    std::ostringstream out, err;
    // Runs the same command as the command line does, with its output caught in the two streams.
    // The exit code chooses the text for the user; the command's own message goes to the error
    // stream.
    const int code = RunHost({"new", source, target}, out, err);
    if (code != HostExit::Ok) {
        std::cerr << err.str();
        tell(QMessageBox::Warning, this, QStringLiteral("新建"),
             code == HostExit::Source
                 ? QStringLiteral("工程描述 %1 无法读取或有误，未新建文档。").arg(q(source))
                 : QStringLiteral("无法新建文档 %1。").arg(q(target)));
        return;
    }
    // The open document may still refuse to close here; the new file then exists but is not shown.
    openDocument(target);
}

void THostMainWindow::openWithDialog() {
    const std::string path =
        platform::chooseFile(this, false, "打开", documentFolder(), "文档 (*.db)");
    if (!path.empty()) openDocument(path);
}

// Gives the dialogs the folder of the open document to start in. It is empty without a document
// and for a server name, which has no folder.
std::string THostMainWindow::documentFolder() const {
    if (!Session || TIoModule::IsServerName(Session->Document().GetDBFile())) return {};
    return fs::absolute(Session->Document().GetDBFile()).parent_path().string();
}

void THostMainWindow::compareWithDialog() {
    TBaseInfoExtension* e = extension();
    if (!e) return;
    const std::string other =
        platform::chooseFile(this, false, "比较", documentFolder(), "文档 (*.db)");
    if (other.empty()) return;
    try {
        e->CompareWith(other);
    } catch (const EHostError& error) {
        std::cerr << "baseinfo-host: " << error.what() << "\n";
        tell(QMessageBox::Warning, this, QStringLiteral("比较"),
             QStringLiteral("无法与 %1 比较：文档打不开，或不是基本信息文档。").arg(q(other)));
    }
}

void THostMainWindow::saveCopyAs() {
    if (!Session) return;
    // Asks before a file that is there is replaced.
    const std::string target =
        platform::chooseFile(this, true, "另存为", documentFolder(), "文档 (*.db)", "db");
    if (target.empty()) return;
    std::string error;
    // Overwriting is allowed because the dialog has already asked about it.
    if (!saveCopyTo(target, &error, true))
        tell(QMessageBox::Warning, this, QStringLiteral("另存为"), q(error));
}

// Copies the open document and then shows the copy in the window. A new target is written directly
// by the copy command; an existing one is replaced through a partial file while an exclusive hold
// is kept on it. The error text is set for the refusals made here, not when there is no session or
// when opening the copy fails.
bool THostMainWindow::saveCopyTo(const std::string& typed, std::string* error, bool overwrite) {
    if (!Session) return false;
    const auto refuse = [&](const QString& why) {
        if (error) *error = u(why);
        return false;
    };
    std::string target = typed;
    // Looks at the file name alone: v1.2/report becomes v1.2/report.db, while report.old is kept
    // as typed.
    if (!TIoModule::IsServerName(target) &&
        fs::path(target).filename().string().find('.') == std::string::npos)
        target += ".db";
    const std::string source = Session->Document().GetDBFile();
    std::error_code ec;
    // A server name does not count as there, so it goes straight to the copy command.
    const bool there = !TIoModule::IsServerName(target) && fs::exists(target, ec);
    // Compared by identity, so a link or another spelling of the open document's path is caught
    // too.
    if (there && sameDocument(source, target))
        return refuse(QStringLiteral("%1 是正在编辑的文档，不能另存为它自己。").arg(q(target)));
    if (there && !overwrite)
        return refuse(QStringLiteral("文件 %1 已存在，未替换。").arg(q(target)));
    // A folder or a device must not be replaced by a file.
    if (there && !fs::is_regular_file(target, ec))
        return refuse(QStringLiteral("%1 不是文件，不能替换。").arg(q(target)));
    // The copy is made from the stored document, so what a save adds has to be in it first.
    Session->Save();
    std::ostringstream out, err;
    if (!there) {
        // The copy command copies all or nothing.
        if (RunHost({"copy", source, target}, out, err) != HostExit::Ok) {
            std::cerr << err.str();
            return refuse(QStringLiteral("无法另存为 %1。").arg(q(target)));
        }
        return openDocument(target);
    }
    {
        // Replacing: nobody may have the old file open meanwhile, and the copy is made whole
        // beside it before it takes the old one's place.
        TDocumentHolder holder;
        // Lives until the end of this block. It must be gone before openDocument below, which asks
        // for a hold of its own on the same document.
        std::unique_ptr<TDocumentHold> hold;
        try {
            hold = TDocumentHold::tryTake(target, TDocumentHold::Mode::Exclusive, &holder);
        } catch (const std::exception& e) {
            // An error while taking the hold is noted and then treated like a document held by
            // someone else: the refusal below follows.
            std::cerr << "baseinfo-host: " << e.what() << "\n";
        }
        if (!hold)
            return refuse(QStringLiteral("文档 %1 正由%2编辑，不能替换。")
                              .arg(q(target), q(holderInWords(holder))));
        TAtomicFile file(target, ".baseinfo-save-as");
        if (!file.Create())
            return refuse(QStringLiteral("无法写入 %1 所在的文件夹。").arg(q(target)));
        // Written to the partial file, so a copy that fails halfway leaves the old document's
        // content alone.
        if (RunHost({"copy", source, file.Partial()}, out, err) != HostExit::Ok) {
            std::cerr << err.str();
            return refuse(QStringLiteral("无法另存为 %1，原文件未改动。").arg(q(target)));
        }
        // A journal a crashed program left beside the old file belongs to the old file; it
        // must not be read into the copy.
        for (const char* side : {"-wal", "-shm", "-journal"}) fs::remove(target + side, ec);
        if (!file.Commit()) {
            std::cerr << "baseinfo-host: " << file.Reason() << "\n";
            return refuse(QStringLiteral("无法另存为 %1，原文件未改动。").arg(q(target)));
        }
    }
    return openDocument(target);
}

void THostMainWindow::exportPdf() {
    TBaseInfoExtension* e = extension();
    if (!e) return;
    const std::string target = platform::chooseFile(this, true, "导出 PDF", documentFolder(),
                                                    "PDF (*.pdf)", "pdf", "基本信息.pdf");
    // After a cancelled dialog the target is empty, and the condition neither writes nor warns.
    if (!target.empty() && !e->WriteReportPdf(target))
        tell(QMessageBox::Warning, this, QStringLiteral("导出 PDF"),
             QStringLiteral("无法写入 %1").arg(q(target)));
}

void THostMainWindow::exportExcel() {
    if (!Session || !Session->Module().Form) return;
    TIntfForm* form = Session->Module().Form;
    // The window's own export of the indicator table, from its page's toolbar.
    if (platform::TControl* page = form->findControl("btnTechNorm")) page->click();
    // Null when the control is not there or is no toolbar; the loop condition tests it, and
    // nothing happens then.
    auto* bar = dynamic_cast<platform::TToolbar*>(form->findControl("TBXToolbar1"));
    for (int i = 0; bar && i < bar->itemCount(); ++i)
        if (bar->item(i)->name() == "tbxBtnExcel") {
            bar->item(i)->click();
            return;
        }
}

// Clicks the module's own button, so the menu and the form run the same check. The control's name
// has to match the one in the form.
void THostMainWindow::checkRequired() {
    if (!Session || !Session->Module().Form) return;
    if (platform::TControl* button = Session->Module().Form->findControl("btnCheck"))
        button->click();
}

void THostMainWindow::about() {
    TBaseInfoExtension* e = extension();
    tell(QMessageBox::Information, this, QStringLiteral("关于"),
         QStringLiteral("基本信息模块 参考宿主\n插件：%1\n接口版本：%2\n扩展版本：%3\nQt：%4")
             .arg(q(Library.Path()))
             .arg(Library.InterfaceVersion())
             .arg(e ? QString::number(e->ExtensionVersion()) : QStringLiteral("无"))
             .arg(QString::fromLatin1(qVersion())));
}

// Rebuilds the menu right after storing, so that the new entry shows at once.
void THostMainWindow::rememberRecent(const std::string& path) {
    recent::Remember(path);
    fillRecent();
}

void THostMainWindow::fillRecent() {
    RecentMenu->clear();
    const std::vector<std::string> documents = recent::Documents();
    for (const std::string& document : documents) {
        const QString path = q(document);
        // The action keeps its own copy of the path, because the list it came from is gone by the
        // time of the click.
        RecentMenu->addAction(path, this, [this, path] { openDocument(u(path)); });
    }
    RecentMenu->setEnabled(!documents.empty());
}

// Works everything out from the current session and keeps nothing between calls, so it may run at
// any time, twice a second from the timer and directly after a change. It must stay cheap for that
// reason.
void THostMainWindow::updateState() {
    TBaseInfoExtension* e = extension();
    for (QAction* action : {actionNamed(QStringLiteral("撤销\tCtrl+Z")),
                            actionNamed(QStringLiteral("重做\tCtrl+Y, Ctrl+Shift+Z"))})
        if (action)
            action->setEnabled(
                e &&
                (action->text().startsWith(QStringLiteral("撤销")) ? e->CanUndo() : e->CanRedo()));
    // These need an open document and nothing else. The texts must equal those in buildMenus; one
    // that is not found is passed over.
    for (const char* text : {"另存为...", "比较…", "关闭", "查找\tCtrl+F", "检查必填项\tF9",
                             "打印预览\tCtrl+P", "打印...", "导出 PDF...", "导出 Excel"})
        if (QAction* action = actionNamed(QString::fromUtf8(text)))
            action->setEnabled(Session != nullptr);
    if (!Session) {
        PathLabel->setText(QStringLiteral("没有打开的文档"));
        StateLabel->clear();
        ChangedLabel->clear();
        setWindowTitle(QStringLiteral("基本信息 - 参考宿主"));
        return;
    }
    const std::string path = Session->Document().GetDBFile();
    PathLabel->setText(q(path));
    StateLabel->setText(readOnly() ? QStringLiteral("只读") : QStringLiteral("可编辑"));
    // Description text typed and not saved counts too, though undo does not reach it.
    const bool changed = (e && e->CanUndo()) ||
                         (Session->Module().Form && Session->Module().Form->hasUnsavedChanges());
    ChangedLabel->setText(changed ? QStringLiteral("已修改") : QStringLiteral("未修改"));
    setWindowTitle(q(TIoModule::OwnName(path)) + QStringLiteral(" - 基本信息"));
}

// The session may be read-only from the start, or the hold may say so. The hold is tested for null
// because the session is set before it while a document is being opened.
bool THostMainWindow::readOnly() const {
    return Session && (Session->IsReadOnly() || (Hold && Hold->readOnly()));
}

// Reads the labels as updateState last set them, joined as path | 只读 or 可编辑 | 已修改 or 未修改, so it
// can lag behind an edit by up to the timer's half second.
std::string THostMainWindow::statusText() const {
    return u(PathLabel->text() + QStringLiteral(" | ") + StateLabel->text() +
             QStringLiteral(" | ") + ChangedLabel->text());
}

// Compares the title up to the bracket with the access key, so 文件 finds 文件(&F). Null when no menu
// matches.
QMenu* THostMainWindow::menuNamed(const QString& title) const {
    for (QAction* action : menuBar()->actions())
        if (action->menu() && action->text().section(QLatin1Char('('), 0, 0) == title)
            return action->menu();
    return nullptr;
}

// Searches the direct entries of the top menus and returns the first whose whole text matches.
// Entries inside a submenu, such as the recent documents, are not looked at.
QAction* THostMainWindow::actionNamed(const QString& text) const {
    for (QAction* top : menuBar()->actions())
        if (QMenu* menu = top->menu())
            for (QAction* action : menu->actions())
                if (action->text() == text) return action;
    return nullptr;
}
