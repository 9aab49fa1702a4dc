/*
 * Shows the records of an item table as rows of a tree list and writes edited rows back.
 * BindInfoTree hooks the tree's events before it sets the group. A load then empties the code
 * indexes and the rows, and builds either nested levels by PARENTID or, for group 8, a flat list
 * of filed items. Each filled row carries a plain pointer to its record, through which later
 * refreshes and edits reach it. An edit goes from NodeEdited through StoreNode to the owner's
 * StoreEdit, and a refused one is undone in the row. FreshLoad and LoadedChanges together record
 * whether the rows still match the table.
 */
#include "tree/InfoTreeMan.h"

#include <algorithm>
#include <optional>

#include "components/AsPanel.h"
#include "host/BaseInfo.h"
#include "host/IoTable.h"
#include "platform/BusyWork.h"
#include "platform/TreeList.h"
#include "records/InfoMan.h"
#include "shared/AppFuncs.h"

using platform::TColumnKind;
using platform::TTreeList;
using platform::TTreeListNode;

namespace {

// Doubling the inner quotes keeps the text a single SQL literal: O'Neil becomes 'O''Neil'.
std::string Quoted(const std::string& text) {
    return "'" + ReplaceAll(text, "'", "''") + "'";
}

int32_t CellInt(const TTreeListNode* node, int column, int32_t defaultValue) {
    return StrToIntDef(node->text(column), defaultValue);
}

// Text is copied into a std::string because the view only borrows the cell's characters. A cell
// that holds neither text, integer nor double gives a default-constructed variant.
TVariant CellVariant(const platform::TCellView& v) {
    if (const auto* s = std::get_if<std::string_view>(&v)) return std::string(*s);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return {};
}

}  // namespace

std::unique_ptr<InfoTreeManIntf> CreateInfoTreeMan(TInfoMan& owner) {
    return std::make_unique<TInfoTreeMan>(&owner);
}

// Returns false and changes nothing if the manager is null or of another class, or if there is no
// tree.
bool BindInfoTree(InfoTreeManIntf* manager, TTreeList* tree, int32_t group,
                  TChangedEvent onChanged) {
    auto* man = dynamic_cast<TInfoTreeMan*>(manager);
    if (!man || !tree) return false;
    man->BindTree(tree);
    man->OnChanged = std::move(onChanged);
    man->SetGroupNo(group);
    return true;
}

// The cast back is unchecked, so a row's data must be a TBaseInfo or null. It is null for a new
// row whose first edit has not been stored.
TBaseInfo* NodeRecord(const TTreeListNode* node) {
    return node ? static_cast<TBaseInfo*>(node->data()) : nullptr;
}

// Both indexes exist from the start, so a lookup before the first load meets an empty index and
// not a null pointer.
TInfoTreeMan::TInfoTreeMan(TInfoMan* owner)
    : Owner(owner),
      CodeIndex(std::make_unique<TStrHashMap>(false, 16)),
      FilingIndex(std::make_unique<TStrHashMap>(false, 16)) {}

TInfoTreeMan::~TInfoTreeMan() {
    // The tree and the calendar panel outlive the manager in the window; leave them no
    // handlers that reach here.
    if (DatePanel && DatePanelGuard) {
        if (auto* panel = dynamic_cast<components::TAsPanel*>(DatePanel)) panel->OnClick = nullptr;
    }
    if (!Tree || !TreeGuard) return;
    Tree->OnCustomDrawCell = nullptr;
    Tree->OnEdited = nullptr;
    Tree->OnEditing = nullptr;
    Tree->OnEditChange = nullptr;
    Tree->OnKeyPress = nullptr;
    // Every column is cleared whether or not BindTree hooked it, so this loop need not repeat the
    // conditions on column kind used there.
    for (int i = 0; i < Tree->columnCount(); ++i) {
        platform::TTreeListColumn* c = Tree->column(i);
        c->OnCloseUp = nullptr;
        c->OnGetEditColumn = nullptr;
        c->OnCustomDrawCell = nullptr;
        c->OnPopup = nullptr;
        c->OnButtonClick = nullptr;
    }
}

// Group 3 is the calculation tree, whose button column sits at position 11. The identifier is
// therefore at 12 there and at 11 in the other trees.
int TInfoTreeMan::RecordIdColumn() const {
    return InfoColumnIndex(TInfoColumnRole::RecordId, Group == 3);
}

// Position 13 in the calculation tree and 12 in the others, for the same reason.
int TInfoTreeMan::FlagColumn() const {
    return InfoColumnIndex(TInfoColumnRole::Flag, Group == 3);
}

// The handlers capture this and read Group when they run, so the group may be set after binding.
// They stay valid only as long as the manager lives, which is why the destructor removes them.
void TInfoTreeMan::BindTree(TTreeList* tree) {
    if (!tree) return;
    Tree = tree;
    TreeGuard.reset(tree);
    Tree->OnCustomDrawCell = [this](TTreeList&, platform::TCustomDrawCell& cell) {
        DrawRowCell(cell);
    };
    Tree->OnEdited = [this](TTreeList&, TTreeListNode* node) { NodeEdited(node); };
    Tree->OnEditing = [this](TTreeList&, TTreeListNode* node, bool& allow) {
        AllowEdit(node, allow);
    };
    Tree->OnEditChange = [this](TTreeList&) { EditTextChanged(); };
    Tree->OnKeyPress = [this](TTreeList&, char32_t& key) { KeyPressed(key); };

    if (auto* pick = Tree->column(InfoColumn::Pick))
        pick->OnCloseUp = [this](platform::TTreeListColumn&, std::string&, bool& accept) {
            PickCloseUp(accept);
        };
    // One drawing handler serves both the content and the memo column, since FillNode puts the
    // same record text in both.
    auto drawContent = [this](platform::TTreeListColumn&, platform::TCustomDrawCell& cell) {
        DrawContentCell(cell);
    };
    if (auto* content = Tree->column(InfoColumn::Content);
        content && content->kind() == TColumnKind::Wrapper) {
        content->OnGetEditColumn = [this](platform::TTreeListColumn&, TTreeListNode* node) {
            return GetEditColumn(node);
        };
        content->OnCustomDrawCell = drawContent;
    }
    if (auto* memo = Tree->column(InfoColumn::Memo); memo && memo->kind() == TColumnKind::Memo)
        memo->OnCustomDrawCell = drawContent;
    for (int lead : {InfoColumn::Seq, InfoColumn::Name}) {
        if (auto* c = Tree->column(lead))
            c->OnCustomDrawCell = [this](platform::TTreeListColumn&,
                                         platform::TCustomDrawCell& cell) { DrawLeadCell(cell); };
    }
    // Fixed position 12: the calculation tree's flag column (13) stays unhooked.
    if (auto* flag = Tree->column(InfoColumn::Flag); flag && flag->kind() == TColumnKind::Popup) {
        // In the calculation tree position 12 is the plain identifier column, so the test on the
        // kind keeps these handlers off it.
        flag->OnPopup = [this](platform::TObject*) { FlagPopup(); };
        flag->OnCloseUp = [this](platform::TTreeListColumn&, std::string& value, bool& accept) {
            FlagCloseUp(value, accept);
        };
    }
    // With this off, StoreNode leaves name, sequence and editing kind of a record alone.
    StructureEdit = false;
    SetLayout(true);
}

// Table and template list are taken from the owner on each call, and Reload and the edits go on
// using them. An owner that has its own Owner but no table passes the first test, and LoadTree
// then returns false.
bool TInfoTreeMan::LoadFromOwner() {
    if (!Owner || (!Owner->Owner && !Owner->Table)) return false;
    Table = Owner->Table;
    TemplateList = &Owner->TemplateList;
    const bool loaded = LoadTree(Table, Tree, Group, TemplateList);
    FreshLoad = loaded;
    if (Table) LoadedChanges = Table->ChangeCount();
    return loaded;
}

// The flag is dropped first, so that a load that fails or throws leaves the rows marked as out of
// date.
bool TInfoTreeMan::Reload() {
    FreshLoad = false;
    const bool loaded = LoadTree(Table, Tree, Group, TemplateList);
    if (loaded) RowsRefreshed();
    return loaded;
}

// Both conditions are needed: FreshLoad falls when a cell is changed through the manager, the
// count differs when the table has changed. With 40 noted at the load and 41 now, the rows no
// longer count as current.
bool TInfoTreeMan::RowsCurrent() const {
    return FreshLoad && Table && Table->ChangeCount() == LoadedChanges;
}

// The filing tree mixes items of several groups, so it answers from the groups met during its
// load. With rows of groups 1 and 3 it says yes to 1 and 3 and no to 2.
bool TInfoTreeMan::ShowsGroup(int32_t group) const {
    if (Group != 8) return group == Group;
    return std::find(FilingGroups.begin(), FilingGroups.end(), group) != FilingGroups.end();
}

// This reads no rows; it only takes the table's present change count as the one shown. Call it
// only after the rows have been brought up to date, or RowsCurrent will vouch for old ones.
void TInfoTreeMan::RowsRefreshed() {
    FreshLoad = Table != nullptr;
    if (Table) LoadedChanges = Table->ChangeCount();
}

// The member Group decides what is loaded, not the parameter. Without a tree or table it returns
// false before touching the old rows and indexes; an empty table is a successful load with no
// rows. The indexes are emptied before the rows because they hold plain pointers to them.
bool TInfoTreeMan::LoadTree(TBaseInfoTable* table, TTreeList* tree, int32_t /*group*/,
                            std::vector<std::unique_ptr<TBaseInfo>>* /*templateList*/) {
    if (!tree || !table) return false;
    CodeIndex->Clear();
    // The rows go: the filing index must not keep them either, also when no filing load
    // follows (an empty table).
    FilingIndex->Clear();
    FilingGroups.clear();
    // The map from row to code belongs to the old rows. Resetting the flag makes ForgetIndexedRow
    // build it anew from the new indexes.
    IndexedCodes.clear();
    IndexedCodesTaken = false;
    platform::TBusyWork busy("正在加载…", table->GetRecordCount());
    // LoadProgress points at a local object, so the guard below must reset it on every way out,
    // exceptions included.
    LoadProgress = &busy;
    LoadedRows = 0;
    struct EndProgress {
        platform::TBusyWork*& progress;
        ~EndProgress() { progress = nullptr; }
    } endProgress{LoadProgress};
    tree->beginUpdate();
    // Pairs beginUpdate with endUpdate on the early return and on exceptions too. Being declared
    // last, it runs first, while the progress display still exists.
    struct EndUpdate {
        TTreeList* t;
        ~EndUpdate() {
            t->endUpdate();
            t->fullExpand();
        }
    } end{tree};
    tree->clearNodes();
    if (table->GetRecordCount() <= 0) return true;
    table->MoveFirst();
    if (Group == 8) {
        FilingLoad(*table, *tree);
    } else {
        size_t rows = 0;
        const TChildLists children = GroupByParent(*table, rows);
        // Sized for the rows to come, so that it is not grown again and again on the way.
        CodeIndex = std::make_unique<TStrHashMap>(false, static_cast<int>(rows));
        std::vector<const TBaseInfo*> path;
        // Top-level items have the PARENTID "-1". An item whose chain of parents does not lead
        // there gets no row.
        LevelLoad(children, *tree, "-1", nullptr, path);
    }
    return true;
}

TInfoTreeMan::TChildLists TInfoTreeMan::GroupByParent(TBaseInfoTable& table,
                                                      size_t& records) const {
    // What the level condition "PARENTID=... and GroupNo=... Order By SEQ" selects for every
    // parent, read in one walk: the stored items of the group, in sequence and then table order.
    TChildLists children;
    // At most one list a record: the map is not grown again and again on the way.
    children.reserve(static_cast<size_t>(std::max(0, table.GetRecordCount())));
    records = 0;
    for (table.MoveFirst(); !table.Eof(); table.MoveNext()) {
        // The item table makes only items.
        auto* record = static_cast<TBaseInfo*>(table.GetCurObject());
        // Rows without a RowId are not stored yet and are left out, as are those of other groups.
        if (!record || record->RowId() == 0 || record->GroupNo != Group) continue;
        children[record->PARENTID].push_back(record);
        ++records;
    }
    table.MoveFirst();
    // The sort must be stable to keep table order among equal numbers: a, b, c with SEQ 2, 1, 2
    // come out as b, a, c.
    for (auto& entry : children)
        std::stable_sort(entry.second.begin(), entry.second.end(),
                         [](const TBaseInfo* a, const TBaseInfo* b) { return a->SEQ < b->SEQ; });
    return children;
}

// Visits each item before its children and hands the result of visit down to them as their parent.
// LevelLoad passes rows this way and TreeRecords a dummy number, so both share one order and the
// same rules for skipping.
template <typename Parent, typename Visit>
void TInfoTreeMan::WalkLevels(const TChildLists& children, std::string_view parentId, Parent parent,
                              std::vector<const TBaseInfo*>& path, const Visit& visit) {
    const auto level = children.find(parentId);
    if (level == children.end()) return;
    for (TBaseInfo* record : level->second) {
        // Skipping here also drops everything below the item, since its children are reached only
        // through the recursion.
        if (record->SEQ == 0) continue;
        // An item that is its own ancestor (a damaged document or template) is shown once.
        if (std::find_if(path.begin(), path.end(), [&](const TBaseInfo* above) {
                return above->ID == record->ID;
            }) != path.end())
            continue;
        const Parent mine = visit(record, parent);
        // The path holds only the ancestors of the level being walked. Taking the item off again
        // keeps its siblings from being mistaken for its descendants.
        path.push_back(record);
        WalkLevels(children, record->ID, mine, path, visit);
        path.pop_back();
    }
}

void TInfoTreeMan::LevelLoad(const TChildLists& children, TTreeList& tree,
                             std::string_view parentId, TTreeListNode* parent,
                             std::vector<const TBaseInfo*>& path) {
    WalkLevels(children, parentId, parent, path, [&](TBaseInfo* record, TTreeListNode* above) {
        TTreeListNode* node = above ? above->addChild() : tree.add();
        // Where several items share a code, each gets a row but the first in walk order keeps the
        // index entry.
        CodeIndex->PutValueIfNew(record->Code, node);
        FillNode(node, record);
        // The progress needs no word on every row.
        if (LoadProgress && ++LoadedRows % 64 == 0) LoadProgress->step(LoadedRows);
        return node;
    });
}

// Gives the records in the order LevelLoad would show them, but from the table as it is now, so
// the result can differ from rows loaded earlier.
std::vector<TBaseInfo*> TInfoTreeMan::TreeRecords() {
    std::vector<TBaseInfo*> records;
    if (!Table || Table->GetRecordCount() <= 0) return records;
    size_t rows = 0;
    const TChildLists children = GroupByParent(*Table, rows);
    records.reserve(rows);
    // As LevelLoad walks them, without the rows.
    std::vector<const TBaseInfo*> path;
    WalkLevels(children, "-1", 0, path, [&](TBaseInfo* record, int) {
        records.push_back(record);
        return 0;
    });
    return records;
}

// CodeIndex stays empty here, so lookups in the filing tree have to use FilingIndex, as IndexedRow
// does.
void TInfoTreeMan::FilingLoad(TBaseInfoTable& table, TTreeList& tree) {
    TIoObjectArray records;
    // "Record" has six characters, so the number starts at the seventh. Cast to an integer,
    // Record10 sorts after Record9; as text it would come before.
    table.SelectObjects(" RECORDID LIKE " + Quoted("Record%") +
                            " order by Cast(substring(RECORDID from 7 for 100) as integer)",
                        records);
    FilingIndex = std::make_unique<TStrHashMap>(false, records.Count());
    for (TIoObject* object : records) {
        auto* record = static_cast<TBaseInfo*>(object);  // items only, as above
        if (!record || record->RECORDID.find("Record") == std::string::npos) continue;
        TTreeListNode* node = tree.add();
        FillNode(node, record);
        FilingIndex->PutValueIfNew(record->Code, node);
        if (std::find(FilingGroups.begin(), FilingGroups.end(), record->GroupNo) ==
            FilingGroups.end())
            FilingGroups.push_back(record->GroupNo);
    }
}

void TInfoTreeMan::FillNode(TTreeListNode* node, TBaseInfo* record) {
    if (!node || !record) return;
    // The last cell first: the row's cells are then allocated once, at their final size.
    if (Group == 1 || Group == 2 || Group == 8) node->setInt(InfoColumn::Flag, record->Flag);
    if (Group == 3) node->setInt(InfoColumn::CalcFlag, record->Flag);
    node->setInt(InfoColumn::Seq, record->SEQ);
    node->setText(InfoColumn::Name, record->Name);
    node->setText(InfoColumn::Memo, record->Content);
    node->setText(InfoColumn::Content, record->Content);
    node->setText(InfoColumn::Code, record->Code);
    node->setText(InfoColumn::ExtValue, record->ExtValue);
    node->setInt(InfoColumn::GroupNo, record->GroupNo);
    node->setInt(InfoColumn::Kind, record->Kind);
    node->setText(InfoColumn::Unit, record->Unit);
    // The sequence cell set above is overwritten with the filing number: for RECORDID "Record12"
    // the identifier cell shows "Record12" and the sequence cell "12".
    if (Group == 8) {
        node->setText(InfoColumn::RecordId, record->RECORDID);
        std::string number = record->RECORDID;
        if (const size_t at = number.find("Record"); at != std::string::npos) number.erase(at, 6);
        node->setText(InfoColumn::Seq, Trim(record->RECORDID).empty() ? std::string() : number);
    } else if (Group == 1 || Group == 2) {
        node->setText(InfoColumn::RecordId, record->RECORDID);
    } else if (Group == 3) {
        node->setText(InfoColumn::CalcRecordId, record->RECORDID);
    }
    node->setData(record);
}

// An empty parentId leaves the record's parent as it is, which is what an edit of an existing row
// needs. defaultSeq counts only during structure editing, when the sequence cell holds no number.
void TInfoTreeMan::StoreNode(TBaseInfo* record, TTreeListNode* node, const std::string& parentId,
                             int32_t defaultSeq) {
    if (!record || !node) return;
    if (!parentId.empty()) record->PARENTID = parentId;
    if (StructureEdit) {
        record->Code = node->text(InfoColumn::Code);
        record->Name = node->text(InfoColumn::Name);
        // In the filing tree the sequence cell holds the filing number and not SEQ, so reading it
        // back would destroy the item's place in its own tree.
        if (Group != 8) {
            record->SEQ = CellInt(node, InfoColumn::Seq, defaultSeq);
            record->GroupNo = CellInt(node, InfoColumn::GroupNo, 0);
        }
        record->Kind = CellInt(node, InfoColumn::Kind, 0);
        record->ExtValue = node->text(InfoColumn::ExtValue);
    }
    record->Content = Trim(node->text(InfoColumn::Content));
    // The trimmed text goes back into the cell so that row and record agree.
    node->setText(InfoColumn::Content, record->Content);
    record->Unit = node->text(InfoColumn::Unit);
    // Codes of characteristics and calculation items stay editable outside template editing.
    if (record->GroupNo == 2 || record->GroupNo == 3) record->Code = node->text(InfoColumn::Code);
    record->RECORDID = node->text(RecordIdColumn());
    // FillNode stores the flag as an integer, not as text; going through a variant accepts either
    // form.
    record->Flag = VariantToInt(CellVariant(node->cell(FlagColumn())));
    node->setData(record);
}

// Takes a row out of the indexes so that no lookup by code returns it any more. The indexes run
// from code to row, so the first call after a load builds the reverse map once instead of
// searching them for each row.
void TInfoTreeMan::ForgetIndexedRow(const TTreeListNode* node) {
    if (!IndexedCodesTaken) {
        IndexedCodesTaken = true;
        for (TStrHashMap* index : {CodeIndex.get(), FilingIndex.get()})
            index->ForEach([this](std::string_view code, void* row) {
                if (row) IndexedCodes.emplace(static_cast<TTreeListNode*>(row), code);
            });
    }
    // The code noted from the index is used, not the one in the cell: a row loaded as "A1" and
    // edited to "B2" is still indexed under "A1".
    const auto it = IndexedCodes.find(node);
    if (it == IndexedCodes.end()) return;
    // The entry is cleared only if it still points to this row, so another row under the same code
    // is kept. The code then maps to null, which the lookups treat as not found.
    for (TStrHashMap* index : {CodeIndex.get(), FilingIndex.get()})
        if (index->GetValue(it->second) == node) index->PutValue(it->second, nullptr);
    IndexedCodes.erase(it);
}

TTreeListNode* TInfoTreeMan::IndexedRow(const std::string& code) const {
    const TStrHashMap& index = Group == 8 ? *FilingIndex : *CodeIndex;
    return static_cast<TTreeListNode*>(index.GetValue(code));
}

// Rewrites the row from its record without reading the table again. False means a blank code, an
// empty index, or no row with a record under that code.
bool TInfoTreeMan::RefreshNodeByCode(const std::string& code) {
    if (Trim(code).empty()) return false;
    if ((Group == 8 ? FilingIndex : CodeIndex)->Count() == 0) return false;
    TTreeListNode* node = IndexedRow(code);
    TBaseInfo* record = NodeRecord(node);
    if (!record) return false;
    FillNode(node, record);
    return true;
}

// Looks in CodeIndex whatever the group is, so it finds nothing after a filing load.
TBaseInfo* TInfoTreeMan::CodeIndexRecord(const std::string& code) {
    return NodeRecord(static_cast<TTreeListNode*>(CodeIndex->GetValue(code)));
}

// Only the cell changes, not the record, so the rows stop counting as freshly loaded; this happens
// even if no row has the code.
void TInfoTreeMan::SetCodeRowCell(const std::string& code, int column, const std::string& text) {
    FreshLoad = false;
    if (auto* node = static_cast<TTreeListNode*>(CodeIndex->GetValue(code)))
        node->setText(column, text);
}

void TInfoTreeMan::NodeEdited(TTreeListNode* node) {
    // The cell has already changed, so this comes before the tests that may end the method early.
    FreshLoad = false;
    if (IsClosed || !node || !Owner) return;
    const int32_t kind = CellInt(node, InfoColumn::Kind, 0);
    // Rows of kinds 1 and 2 are stored only if the editor reported a change; other kinds go on
    // regardless.
    if (!EditorChanged && (kind == 1 || kind == 2)) return;

    // An edit of the memo cell (full layout) is what the record is to take.
    platform::TTreeListColumn* memo = Tree ? Tree->column(InfoColumn::Memo) : nullptr;
    // StoreNode reads the content cell alone, so text typed in the memo cell has to be copied
    // there before the store.
    const bool memoShown = memo && memo->visible();
    if (memoShown && Tree->focusedVisiblePosition() == InfoColumn::Memo)
        node->setText(InfoColumn::Content, node->text(InfoColumn::Memo));

    TBaseInfo* record = NodeRecord(node);
    // The copy is taken before StoreNode overwrites the record. For a new record it stays empty,
    // and StoreEdit then receives a null pointer in its place.
    std::optional<TBaseInfo> before;
    if (record) {
        before.emplace().Assign(*record);
        StoreNode(record, node, "", 0);
    } else {
        if (!Table) return;
        // A new row goes to the top level unless its parent row has a record, whose ID it then
        // takes.
        std::string parentId = "-1";
        int32_t defaultSeq = Tree ? Tree->count() : 1;
        if (TTreeListNode* parent = node->parent()) {
            if (TBaseInfo* parentRecord = NodeRecord(parent)) parentId = parentRecord->ID;
            defaultSeq = parent->count();
        }
        record = dynamic_cast<TBaseInfo*>(Table->NewObject(""));
        if (!record) return;
        // Rows below this one find it by its ID.
        if (record->ID.empty()) record->ID = GenLiteGUID();
        StoreNode(record, node, parentId, defaultSeq);
    }
    // Set after StoreNode, which during structure editing takes the group from the cell, or 0 if
    // that holds no number. Filing rows keep the group of their own tree.
    if (Group != 8) record->GroupNo = Group;

    // A save the document refused leaves the record as it was: the row shows it again, and
    // a new row stays without record until an edit of it is stored.
    const auto showStored = [&] {
        if (before)
            FillNode(node, record);
        else
            node->setData(nullptr);
    };
    bool stored = false;
    try {
        stored = Owner->StoreEdit(*this, *record, before ? &*before : nullptr);
    } catch (...) {
        // An exception must not leave the refused text in the row, so the row is put back before
        // the error goes on.
        showStored();
        throw;
    }
    if (!stored) return showStored();

    // Memo and content cells show the same text, so the one not edited takes over the text of the
    // focused one.
    if (memoShown && Tree) {
        const int position = Tree->focusedVisiblePosition();
        if (position == InfoColumn::Memo)
            node->setText(InfoColumn::Content, node->text(InfoColumn::Memo));
        else if (position == InfoColumn::Content)
            node->setText(InfoColumn::Memo, node->text(InfoColumn::Content));
    }
}
