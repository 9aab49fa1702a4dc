/*
 * Carries out the tree's commands: adding, deleting and moving rows, switching layouts, and
 * loading or saving templates. Commands that reorder or remove rows change the records along with
 * them, so the sequence numbers keep matching the order on screen. Applying a template works the
 * other way round: the owner changes the records and the tree is then reloaded from them. Commands
 * that can alter rows or layout clear FreshLoad before anything else, so it is cleared even if
 * they then stop early.
 */
#include <filesystem>
#include <functional>

#include "components/AsButtons.h"
#include "host/BaseInfo.h"
#include "host/IoTable.h"
#include "platform/TreeList.h"
#include "records/InfoMan.h"
#include "shared/AppFuncs.h"
#include "tree/BulkChange.h"
#include "tree/InfoTreeMan.h"

using platform::TTreeListNode;

namespace {
const std::string kTemplateFilter = "模板文件(*.Data)|*.Data";
}  // namespace

// The new row gets only its kind and group cells here, no record. Asking for a child with no row
// focused adds nothing, yet structure editing is still switched on.
void TInfoTreeMan::AddNode(bool asChild) {
    FreshLoad = false;
    if (Tree) {
        TTreeListNode* node = nullptr;
        if (asChild) {
            if (TTreeListNode* focused = Tree->focusedNode()) {
                node = focused->addChild();
                focused->expand(false);
            }
        } else {
            node = Tree->add();
        }
        if (node) {
            node->setInt(InfoColumn::Kind, 1);
            node->setInt(InfoColumn::GroupNo, Group);
        }
    }
    // Lets AllowEdit open the first two visible columns, which are otherwise refused.
    StructureEdit = true;
}

void TInfoTreeMan::DeleteFocused() {
    FreshLoad = false;
    // Spans the deletion and the renumbering; Done is reached only if neither throws.
    TBulkChange change(Table);
    if (Tree) {
        if (TTreeListNode* focused = Tree->focusedNode()) {
            // The after-edit handler comes back also when the document refuses a deletion.
            struct RestoreEdited {
                platform::TTreeList* tree;
                decltype(platform::TTreeList::OnEdited) handler;
                ~RestoreEdited() { tree->OnEdited = std::move(handler); }
            } restore{Tree, std::move(Tree->OnEdited)};
            // Moving the handler out does not promise an empty one, so it is cleared explicitly
            // before rows disappear.
            Tree->OnEdited = nullptr;
            // Records go with their rows, children before their parent.
            const std::function<void(TTreeListNode*)> removeRecords = [&](TTreeListNode* node) {
                for (int i = 0; i < node->count(); ++i) removeRecords(node->item(i));
                if (TBaseInfo* record = NodeRecord(node); record && Table)
                    Table->DeleteObject(record, 0);
            };
            removeRecords(focused);
            // Index entries are dropped only after all record deletions went through, so a refusal
            // that throws leaves them in place. It must also happen before deleteNode, because the
            // entries are looked up by row pointer.
            const std::function<void(TTreeListNode*)> forget = [&](TTreeListNode* node) {
                for (int i = 0; i < node->count(); ++i) forget(node->item(i));
                ForgetIndexedRow(node);
            };
            forget(focused);
            Tree->deleteNode(focused);
        }
    }
    // Closes the gap: with rows 1, 2, 3 and the second deleted, the old third row becomes 2.
    Renumber();
    change.Done();
}

void TInfoTreeMan::Renumber() {
    if (!Tree) return;
    TBulkChange change(Table);
    // Numbers one level from 1 and then descends; a null parent stands for the top level.
    const std::function<void(TTreeListNode*)> numberChildren = [&](TTreeListNode* parent) {
        const int count = parent ? parent->count() : Tree->count();
        for (int i = 0; i < count; ++i) {
            TTreeListNode* node = parent ? parent->item(i) : Tree->item(i);
            // A row without a record still uses up its position: if the second of three has none,
            // the others get 1 and 3.
            if (TBaseInfo* record = NodeRecord(node)) {
                record->SEQ = i + 1;
                record->Save(2);
                node->setInt(InfoColumn::Seq, i + 1);
            }
            numberChildren(node);
        }
    };
    numberChildren(nullptr);
    change.Done();
}

void TInfoTreeMan::MoveUp() {
    if (Tree) {
        if (TTreeListNode* focused = Tree->focusedNode())
            ExchangeWithSibling(focused, focused->prevSibling(), true);
    }
}

void TInfoTreeMan::MoveDown() {
    if (Tree) {
        if (TTreeListNode* focused = Tree->focusedNode())
            ExchangeWithSibling(focused, focused->nextSibling(), false);
    }
}

// The row changes places with its previous (up) or next sibling, and the two records
// exchange their sequences: the sibling's record is saved first.
void TInfoTreeMan::ExchangeWithSibling(TTreeListNode* node, TTreeListNode* sibling, bool up) {
    FreshLoad = false;
    TBaseInfo* record = NodeRecord(node);
    TBaseInfo* siblingRecord = NodeRecord(sibling);
    // Both rows must carry a record, otherwise nothing moves and no sequence changes.
    if (!record || !siblingRecord) return;
    if (up)
        node->moveBefore(sibling);
    else
        sibling->moveBefore(node);
    // Both numbers are read before either is written. Moving up a row with 4 past a sibling with 3
    // saves the sibling as 4, then the row as 3.
    const int32_t seq = record->SEQ;
    const int32_t siblingSeq = siblingRecord->SEQ;
    TBulkChange change(Table);
    siblingRecord->SEQ = seq;
    siblingRecord->Save(0);
    record->SEQ = siblingSeq;
    record->Save(0);
    change.Done();
    // Refilled after the exchange so that the cells show the new sequences.
    FillNode(node, record);
    FillNode(sibling, siblingRecord);
    // Moving down actually moved the sibling, so the focus is put explicitly on the row the user
    // meant.
    if (!up) Tree->setFocusedNode(node);
}

void TInfoTreeMan::SetLayout(bool normal) {
    FreshLoad = false;
    if (!Tree) return;
    for (int i = 0; i < Tree->columnCount(); ++i) {
        platform::TTreeListColumn* c = Tree->column(i);
        const TInfoColumnDef* def = InfoColumnAt(i, Group == 3);
        // The normal layout hides columns that have no definition or are not marked normal; the
        // other layout shows all of them.
        c->setVisible(!normal || (def && def->Normal));
        // Typed text outside the pick list is accepted as well.
        if (i == InfoColumn::Pick) c->listOnly = false;
    }
    if (!normal) CopyContentToMemo();
}

// Relies on SetLayout having checked Tree. It overwrites the memo cell of every row, at all
// depths, with the content cell's value.
void TInfoTreeMan::CopyContentToMemo() {
    const std::function<void(TTreeListNode*)> copy = [&](TTreeListNode* node) {
        node->setValue(InfoColumn::Memo, node->value(InfoColumn::Content));
        for (int i = 0; i < node->count(); ++i) copy(node->item(i));
    };
    for (int i = 0; i < Tree->count(); ++i) copy(Tree->item(i));
}

// Template mode means structure editing with all columns visible; leaving it restores both
// settings.
void TInfoTreeMan::SetTemplateMode(bool on) {
    FreshLoad = false;
    StructureEdit = on;
    SetLayout(!on);
}

void TInfoTreeMan::ShowCodeColumn(bool visible) {
    if (Tree)
        if (auto* c = Tree->column(InfoColumn::Code)) c->setVisible(visible);
}

void TInfoTreeMan::SetBandCaption(platform::TControl* button) {
    // Only a speed button names the band.
    if (!Tree || !button) return;
    if (auto* b = dynamic_cast<components::TAsSpeedButton*>(button))
        Tree->setBandCaption(b->Caption());
}

std::string TInfoTreeMan::TemplateFolder() {
    const std::string appDir = GetAppDir();
    const std::string folder = appDir + "/费用文件/基本信息";
    // With an error code, a folder that cannot be examined counts as absent instead of throwing,
    // and the fallback folder is returned unchecked.
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::u8path(folder), error)) return folder;
    return appDir + "/Conf/BaseInfo/";
}

void TInfoTreeMan::ApplyTemplate() {
    FreshLoad = false;
    if (!Owner) return;
    std::string path;
    if (!ExecOpenDlg(path, kTemplateFilter, TemplateFolder())) return;
    // The tree shows the records as they are, also when the file could not be read. The
    // reload may itself fail (a locked document): that error must reach the caller too.
    try {
        // A file that could not be loaded skips the apply step but still reaches the reload below.
        if (Owner->LoadTemplateFile(path)) Owner->ApplyTemplateList(false, Group);
    } catch (...) {
        try {
            Reload();
        } catch (...) {
            // The first error is the one to report.
        }
        // The inner handler has finished by now, so this rethrows the template error, not one from
        // the reload.
        throw;
    }
    Reload();
}

void TInfoTreeMan::SaveTemplate() {
    if (!Owner) return;
    std::string path;
    if (!ExecSaveDlg(path, kTemplateFilter, ".Data", TemplateFolder())) return;
    Owner->SaveTemplateFile(path);
}

// Appends to the list without clearing it, parents before their children.
void TInfoTreeMan::CollectRecords(std::vector<TBaseInfo*>& list) {
    if (!Tree) return;
    const std::function<void(TTreeListNode*)> visit = [&](TTreeListNode* node) {
        TBaseInfo* record = NodeRecord(node);
        // A row without a record ends its branch: its children are not looked at.
        if (!record) return;
        // Outside group 8, records of the tree's own group are taken. Records with group 0 and a
        // non-blank RECORDID are taken for any tree, and for group 8 they are the only ones.
        if (Group != 8 && record->GroupNo == Group)
            list.push_back(record);
        else if (!Trim(record->RECORDID).empty() && record->GroupNo == 0)
            list.push_back(record);
        for (int i = 0; i < node->count(); ++i) visit(node->item(i));
    };
    for (int i = 0; i < Tree->count(); ++i) visit(Tree->item(i));
}
