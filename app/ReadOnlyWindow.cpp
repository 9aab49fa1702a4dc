#include "app/ReadOnlyWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextEdit>
#include <QTimer>
#include <string>
#include <vector>

#include "app/HostSession.h"
#include "host/DocumentHold.h"
#include "host/HostError.h"
#include "host/IoModule.h"
#include "intf/IntfForm.h"
#include "platform/TreeList.h"

void KeepReadOnly(TIntfForm& form) {
    // After the window's name, before the document's (" - Sample.db") when it has one.
    const std::string mark = "（只读）";
    std::string caption = form.caption();
    if (caption.find(mark) == std::string::npos) {
        const size_t document = caption.find(" - ");
        caption.insert(document == std::string::npos ? caption.size() : document, mark);
        form.setCaption(caption);
    }
    std::vector<platform::TControl*> pending = {&form};
    while (!pending.empty()) {
        platform::TControl* control = pending.back();
        pending.pop_back();
        if (auto* tree = dynamic_cast<platform::TTreeList*>(control)) {
            if (tree->editing()) tree->cancelEditor();
            tree->options().editing = false;
        }
        if (auto* container = dynamic_cast<platform::TWinControl*>(control))
            for (int i = 0; i < container->controlCount(); ++i)
                pending.push_back(container->control(i));
    }
    for (QTextEdit* editor : form.widget()->findChildren<QTextEdit*>()) editor->setReadOnly(true);
}

TWindowHold::TWindowHold(std::unique_ptr<TDocumentHold> hold, THostSession& session,
                         TIntfForm* form, Tell tell)
    : Hold(std::move(hold)), Session(session), Form(form), Note(std::move(tell)) {
    if (!Hold) {
        turnReadOnly({}, {});
        return;
    }
    // A file's hold lasts as long as the process; only a server's needs asking.
    if (!Hold->isOnServer()) return;
    Watch = std::make_unique<QTimer>();
    QObject::connect(Watch.get(), &QTimer::timeout, [this] { check(); });
    Watch->start(kCheckMs);
}

TWindowHold::~TWindowHold() = default;

void TWindowHold::check() {
    if (ReadOnly || !Hold) return;
    // A modal dialog may be open inside one of the module's handlers: reading the document
    // again under it would pull its rows away; the next look comes soon enough.
    if (QApplication::activeModalWidget()) return;
    if (!Lost && Hold->stillHeld()) {
        // The document's own connection idles between saves, and a server may end idle
        // sessions; while the hold stood nobody else wrote, so nothing needs reading again.
        Session.Reconnect();
        return;
    }
    const std::string document = Session.Document().GetDBFile();
    if (!Lost) {
        Lost = true;
        LostSince = std::chrono::steady_clock::now();
    }
    TDocumentHolder holder;
    try {
        if (!Hold->takeAgain(&holder)) {
            turnReadOnly("the hold on " + document + " was lost and " + holder.describe() +
                             " holds it now; the window is read-only and writes nothing",
                         "文档 " + document + " 与服务器的连接曾中断，其间已由 " +
                             holder.describe() + " 取得。\n本窗口改为只读，此后不再写入文档。");
            return;
        }
    } catch (const EDocumentReadOnly&) {
        turnReadOnly("the role may no longer write " + document + "; the window is read-only",
                     "已无权写入文档 " + document + "。\n本窗口改为只读，此后不再写入文档。");
        return;
    } catch (const EHostError& error) {
        // A restart or a promotion takes a while; meanwhile nobody else writes there either.
        if (std::chrono::steady_clock::now() - LostSince < std::chrono::milliseconds(kRetakeForMs))
            return;
        turnReadOnly(
            "no server of " + document + " answers (" + error.what() +
                "); the window is read-only and writes nothing",
            "无法连接文档 " + document + " 的服务器。\n本窗口改为只读，此后不再写入文档。");
        return;
    }
    // Held again: what others wrote meanwhile is read before anything more is stored.
    try {
        if (!Session.Reconnect()) throw EHostError("the document's connection was not made again");
        Session.Reload();
    } catch (const std::exception& error) {
        turnReadOnly("the hold on " + document + " was taken again, but the document could " +
                         "not be read again (" + error.what() + "); the window is read-only",
                     "无法重新读取文档 " + document + "。\n本窗口改为只读，此后不再写入文档。");
        return;
    }
    Lost = false;
    if (Note)
        Note("the hold on " + document +
             " was lost and taken again; the window shows the document as stored now");
}

void TWindowHold::turnReadOnly(const std::string& note, const std::string& message) {
    ReadOnly = true;
    // Another program's hold, if any, is not ours to keep out; ours, if any, goes.
    Hold.reset();
    if (Watch) Watch->stop();
    if (!note.empty() && Note) Note(note);
    if (!Form) return;
    KeepReadOnly(*Form);
    // The description's editor appears with its page, so the watch goes on.
    Keep = std::make_unique<QTimer>();
    TIntfForm* form = Form;
    QObject::connect(Keep.get(), &QTimer::timeout, [form] { KeepReadOnly(*form); });
    Keep->start(200);
    if (!message.empty()) {
        // Not modal: the window stays usable for reading, and a script's end still ends it.
        auto* box =
            new QMessageBox(QMessageBox::Warning, QStringLiteral("文档已改为只读"),
                            QString::fromStdString(message), QMessageBox::NoButton, Form->widget());
        box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    }
}
