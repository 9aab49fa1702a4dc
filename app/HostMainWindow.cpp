#include "app/HostMainWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>
#include <sstream>

#include "app/HostApplication.h"
#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "app/ReadOnlyWindow.h"
#include "app/RecentDocuments.h"
#include "app/commands/Command.h"
#include "host/DocumentHold.h"
#include "host/HostError.h"
#include "host/IoModule.h"
#include "intf/BaseInfoExtension.h"
#include "intf/IntfApi.h"
#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"
#include "platform/Dialogs.h"

namespace fs = std::filesystem;

namespace {

QString q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string u(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace

THostMainWindow::THostMainWindow(TPluginLibrary& library) : Library(library) {
    setWindowTitle(QStringLiteral("基本信息 - 参考宿主"));
    resize(1100, 780);
    buildMenus();
    PathLabel = new QLabel(this);
    StateLabel = new QLabel(this);
    ChangedLabel = new QLabel(this);
    statusBar()->addWidget(PathLabel, 1);
    statusBar()->addPermanentWidget(StateLabel);
    statusBar()->addPermanentWidget(ChangedLabel);
    auto* placeholder = new QLabel(QStringLiteral("文件 → 打开 一个文档，或 新建 一个"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
    // Undo and edits happen inside the module: the state is looked at twice a second.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { updateState(); });
    timer->start(500);
    updateState();
}

THostMainWindow::~THostMainWindow() {
    closeDocument();
}

void THostMainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件"));
    file->addAction(QStringLiteral("新建..."), this, [this] { newFromDescription(); });
    file->addAction(QStringLiteral("打开..."), QKeySequence::Open, this,
                    [this] { openWithDialog(); });
    RecentMenu = file->addMenu(QStringLiteral("最近打开"));
    file->addAction(QStringLiteral("另存为..."), this, [this] { saveCopyAs(); });
    file->addAction(QStringLiteral("比较…"), this, [this] { compareWithDialog(); });
    file->addAction(QStringLiteral("关闭"), this, [this] {
        closeDocument();
        updateState();
    });
    file->addSeparator();
    file->addAction(QStringLiteral("退出"), QKeySequence::Quit, this, [this] { close(); });

    // The keys of undo, redo and find belong to the module's window; the menu shows them.
    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑"));
    edit->addAction(QStringLiteral("撤销\tCtrl+Z"), this, [this] {
        if (auto* e = extension()) e->Undo();
    });
    edit->addAction(QStringLiteral("重做\tCtrl+Y"), this, [this] {
        if (auto* e = extension()) e->Redo();
    });
    edit->addAction(QStringLiteral("查找\tCtrl+F"), this, [this] {
        if (auto* e = extension()) e->ShowFind();
    });

    QMenu* report = menuBar()->addMenu(QStringLiteral("报表"));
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

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->addAction(QStringLiteral("关于"), this, [this] { about(); });
    fillRecent();
}

TBaseInfoExtension* THostMainWindow::extension() const {
    return Session ? FindBaseInfoExtension(&Session->Module()) : nullptr;
}

bool THostMainWindow::openDocument(const std::string& path, bool quiet) {
    closeDocument();
    std::unique_ptr<TDocumentHold> hold;
    try {
        TSessionOptions options;
        options.ReadOnly = !TIoModule::CanWrite(path);
        if (!options.ReadOnly) {
            TDocumentHolder holder;
            try {
                hold = holdForWindow(path, holder);
            } catch (const EDocumentReadOnly&) {  // a role that may only read takes no hold
                options.ReadOnly = true;
            }
            if (!hold && !options.ReadOnly) {
                if (quiet || !askReadOnly(path, holder)) {
                    updateState();
                    return false;
                }
                options.ReadOnly = true;
            }
        }
        options.Window = true;
        Session = std::make_unique<THostSession>(Library, path, std::move(options));
        Reload = std::make_unique<TConflictReload>([this] {
            if (Session) Session->Reload();
            updateState();
        });
    } catch (const std::exception& e) {
        Reload.reset();
        Session.reset();
        if (!quiet)
            QMessageBox::warning(this, QStringLiteral("打开"),
                                 QStringLiteral("无法打开文档 %1：%2").arg(q(path), q(e.what())));
        updateState();
        return false;
    }
    TIntfForm* form = Session->Module().Form;
    if (form) {
        FormWidget = form->widget();
        setCentralWidget(FormWidget);
        FormWidget->show();
        Session->Module().RefreshView();
    }
    Hold = std::make_unique<TWindowHold>(std::move(hold), *Session, form,
                                         [this](const std::string& note) {
                                             statusBar()->showMessage(q(note));
                                             updateState();
                                         });
    rememberRecent(TIoModule::IsServerName(path) ? path : fs::absolute(path).string());
    updateState();
    return true;
}

void THostMainWindow::closeDocument() {
    if (!Session) return;
    // The form belongs to the module: taken back before the module goes.
    if (FormWidget && centralWidget() == FormWidget) {
        takeCentralWidget();
        FormWidget->hide();
        FormWidget->setParent(nullptr);
        setCentralWidget(new QLabel(QStringLiteral("没有打开的文档"), this));
    }
    FormWidget = nullptr;
    const bool wasReadOnly = readOnly();
    Hold.reset();
    Reload.reset();
    // The items were stored as they changed; what the save adds (the modification date,
    // the computed items) may fail, and the document still closes, never half open.
    std::string failed;
    const std::string path = Session->Document().GetDBFile();
    try {
        if (!wasReadOnly) Session->Save();
        Session->Close();
    } catch (const std::exception& e) {
        failed = e.what();
    }
    Session.reset();
    if (!failed.empty()) platform::ShowMessage("关闭文档 " + path + " 时未能保存：" + failed);
}

void THostMainWindow::newFromDescription() {
    const QString source = QFileDialog::getOpenFileName(this, QStringLiteral("新建：工程描述"), {},
                                                        QStringLiteral("工程描述 (*.json)"));
    if (source.isEmpty()) return;
    const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("新建：文档"), {},
                                                        QStringLiteral("文档 (*.db)"));
    if (target.isEmpty()) return;
    std::ostringstream out, err;
    if (RunHost({"new", u(source), u(target)}, out, err) != HostExit::Ok) {
        QMessageBox::warning(this, QStringLiteral("新建"), q(err.str()));
        return;
    }
    openDocument(u(target));
}

void THostMainWindow::openWithDialog() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("打开"), {},
                                                      QStringLiteral("文档 (*.db)"));
    if (!path.isEmpty()) openDocument(u(path));
}

void THostMainWindow::compareWithDialog() {
    TBaseInfoExtension* e = extension();
    if (!e) return;
    const QString other = QFileDialog::getOpenFileName(this, QStringLiteral("比较"), {},
                                                       QStringLiteral("文档 (*.db)"));
    if (other.isEmpty()) return;
    try {
        e->CompareWith(u(other));
    } catch (const EHostError& error) {
        QMessageBox::warning(this, QStringLiteral("比较"), q(error.what()));
    }
}

void THostMainWindow::saveCopyAs() {
    if (!Session) return;
    const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("另存为"), {},
                                                        QStringLiteral("文档 (*.db)"), nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    if (target.isEmpty()) return;
    std::string error;
    if (!saveCopyTo(u(target), &error))
        QMessageBox::warning(this, QStringLiteral("另存为"), q(error));
}

bool THostMainWindow::saveCopyTo(const std::string& target, std::string* error) {
    if (!Session) return false;
    const std::string source = Session->Document().GetDBFile();
    Session->Save();
    // The copy command copies all or nothing and never replaces a document that is there.
    std::ostringstream out, err;
    if (RunHost({"copy", source, target}, out, err) != HostExit::Ok) {
        if (error) *error = err.str();
        return false;
    }
    return openDocument(target);
}

void THostMainWindow::exportPdf() {
    TBaseInfoExtension* e = extension();
    if (!e) return;
    const QString target =
        QFileDialog::getSaveFileName(this, QStringLiteral("导出 PDF"),
                                     QStringLiteral("基本信息.pdf"), QStringLiteral("PDF (*.pdf)"));
    if (!target.isEmpty() && !e->WriteReportPdf(u(target)))
        QMessageBox::warning(this, QStringLiteral("导出 PDF"),
                             QStringLiteral("无法写入 %1").arg(target));
}

void THostMainWindow::exportExcel() {
    if (!Session || !Session->Module().Form) return;
    // The window's own export of the indicator table.
    if (platform::TControl* page = Session->Module().Form->findControl("btnTechNorm"))
        page->click();
    if (platform::TControl* button = Session->Module().Form->findControl("tbxBtnExcel"))
        button->click();
}

void THostMainWindow::about() {
    TBaseInfoExtension* e = extension();
    QMessageBox::about(
        this, QStringLiteral("关于"),
        QStringLiteral("基本信息模块 参考宿主\n插件：%1\n接口版本：%2\n扩展版本：%3\nQt：%4")
            .arg(q(Library.Path()))
            .arg(Library.InterfaceVersion())
            .arg(e ? QString::number(e->ExtensionVersion()) : QStringLiteral("无"))
            .arg(QString::fromLatin1(qVersion())));
}

void THostMainWindow::rememberRecent(const std::string& path) {
    recent::Remember(path);
    fillRecent();
}

void THostMainWindow::fillRecent() {
    RecentMenu->clear();
    const std::vector<std::string> documents = recent::Documents();
    for (const std::string& document : documents) {
        const QString path = q(document);
        RecentMenu->addAction(path, this, [this, path] { openDocument(u(path)); });
    }
    RecentMenu->setEnabled(!documents.empty());
}

void THostMainWindow::updateState() {
    TBaseInfoExtension* e = extension();
    for (QAction* action :
         {actionNamed(QStringLiteral("撤销\tCtrl+Z")), actionNamed(QStringLiteral("重做\tCtrl+Y"))})
        if (action)
            action->setEnabled(
                e &&
                (action->text().startsWith(QStringLiteral("撤销")) ? e->CanUndo() : e->CanRedo()));
    for (const char* text : {"另存为...", "比较…", "关闭", "查找\tCtrl+F", "打印预览\tCtrl+P",
                             "打印...", "导出 PDF...", "导出 Excel"})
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
    ChangedLabel->setText(e && e->CanUndo() ? QStringLiteral("已修改") : QStringLiteral("未修改"));
    setWindowTitle(q(TIoModule::OwnName(path)) + QStringLiteral(" - 基本信息"));
}

bool THostMainWindow::readOnly() const {
    return Session && (Session->IsReadOnly() || (Hold && Hold->readOnly()));
}

std::string THostMainWindow::statusText() const {
    return u(PathLabel->text() + QStringLiteral(" | ") + StateLabel->text() +
             QStringLiteral(" | ") + ChangedLabel->text());
}

QMenu* THostMainWindow::menuNamed(const QString& title) const {
    for (QAction* action : menuBar()->actions())
        if (action->menu() && action->text() == title) return action->menu();
    return nullptr;
}

QAction* THostMainWindow::actionNamed(const QString& text) const {
    for (QAction* top : menuBar()->actions())
        if (QMenu* menu = top->menu())
            for (QAction* action : menu->actions())
                if (action->text() == text) return action;
    return nullptr;
}
