/*
 * Fills a tree of indicator rows from bill items or projects and writes edited price indices back
 * to them. RebuildRows chooses the item walk or the project walk by the root's object; both pass
 * the figures through fillFigures and leave a pointer to the source object in the row's data. An
 * edit, or ApplyIndexToAll, goes through WriteBackRow, which reads the index cells, rewrites the
 * object's index text, saves the object and recalculates the present value. BindTree and
 * SetSourceRoot have to come before a rebuild, and the source objects must stay alive while rows
 * point at them.
 */
#include "indicators/TechNormMan.h"

#include <functional>
#include <optional>

#include "host/IoModule.h"
#include "host/IoTable.h"
#include "host/MemTree.h"
#include "host/ProjectObjects.h"
#include "indicators/IndexText.h"
#include "platform/BusyWork.h"
#include "platform/TreeList.h"
#include "shared/AppFuncs.h"

using platform::TTreeList;
using platform::TTreeListColumn;
using platform::TTreeListNode;
namespace col = TechNormColumn;

namespace {

// The figures a row shows, from a bill item or a project.
struct Source {
    std::string Code, Name, Features, Unit;
    double Quantity = 0;
    double Total = 0;
    std::string IndexText;
};

Source read(const TBQItem& item) {
    return {item.Code,     item.Name,  item.Features, item.Unit,
            item.Quantity, item.Total, item.IndexText};
}

// The features stay empty for a project, and fillFigures blanks that column when it is called
// without the item columns.
Source read(const TProject& project) {
    return {project.Code,  project.Name,     {}, project.Unit, project.Quantity,
            project.Total, project.IndexText};
}

// The index text of a row's source object; none for a row without one.
std::string* indexTextOf(TIoObject* object) {
    // The result points into the object itself, so an assignment through it changes the item or
    // project directly; saving is left to the caller.
    if (auto* item = dynamic_cast<TBQItem*>(object)) return &item->IndexText;
    if (auto* project = dynamic_cast<TProject*>(object)) return &project->IndexText;
    return nullptr;
}

// The cast matches the pointer type given to setData, where the object is first converted to
// TIoObject*. Storing a pointer of another type could bring back a wrong address here.
TIoObject* sourceOf(TTreeListNode* row) {
    return row ? static_cast<TIoObject*>(row->data()) : nullptr;
}

bool isIndexColumn(int column) {
    return column == col::Exponent || column == col::Audit;
}

void setNumberOrEmpty(TTreeListNode* row, int column, bool show, double value) {
    if (show)
        row->setFloat(column, value);
    else
        row->setText(column, "");
}

// The columns that items and projects fill alike, in the order the rows are filled.
void fillFigures(TTreeListNode* row, const Source& s, bool withItemColumns) {
    row->setText(col::No, s.Code);
    row->setText(col::Name, s.Name);
    if (withItemColumns) row->setText(col::Attr, s.Features);
    row->setText(col::Unit, s.Unit);
    setNumberOrEmpty(row, col::Total, s.Total != 0, RoundToDigits(2, s.Total));
    row->setText(col::Qty, s.Quantity != 0 ? FormatFloat("0.000", s.Quantity) : std::string());
    double price = 0;
    // A total of 1000 and a quantity of 3 give 333.33 here, while the UCost column below gets the
    // unrounded quotient. A price that rounds to 0, as 0.01 / 100 does, leaves its cell empty.
    if (s.Total != 0 && s.Quantity != 0) price = RoundToDigits(2, s.Total / s.Quantity);
    setNumberOrEmpty(row, col::Price, price != 0, price);
    if (withItemColumns) {
        setNumberOrEmpty(row, col::UCost, s.Quantity != 0,
                         s.Quantity != 0 ? s.Total / s.Quantity : 0);
        row->setFloat(col::SqCost, s.Quantity);
    } else {
        for (int c : {col::Attr, col::SqCost, col::UCost}) row->setText(c, "");
    }
    const std::vector<std::string> indices = splitIndexText(s.IndexText);
    row->setText(col::Exponent, indexElement(indices, 0));
    row->setText(col::Audit, indexElement(indices, 1));
    // This comes last because it reads the Price, Exponent and Audit cells filled above.
    UpdatePresentValue(row);
}

// "3", "3.1", "3.1.2": the row's position among its siblings with its ancestors' in front,
// read while rows are added in order (each is the last child of its parent).
std::string outlineNumber(TTreeList& tree, TTreeListNode* row) {
    // For the second child of the first child of the third top-level row, the parent's count gives
    // ".2", the grandparent's puts ".1" in front, and the tree's count makes it "3.1.2". A sibling
    // added later would change these counts, so the number is taken right after the row is added.
    std::string number;
    for (TTreeListNode* a = row->parent(); a; a = a->parent())
        number = "." + std::to_string(a->count()) + number;
    return std::to_string(tree.count()) + number;
}

// Ends a bulk update of the tree also when filling it fails.
class BulkUpdate {
public:
    explicit BulkUpdate(TTreeList& tree) : Tree(tree) { Tree.beginUpdate(); }
    ~BulkUpdate() { Tree.endUpdate(); }
    BulkUpdate(const BulkUpdate&) = delete;
    BulkUpdate& operator=(const BulkUpdate&) = delete;

private:
    TTreeList& Tree;
};

}  // namespace

void UpdatePresentValue(TTreeListNode* row) {
    if (!row) return;
    // A cell that is empty or not a number counts as 0. With price 1200, current index 1.05 and
    // audit index 1.26 the present value is 1.26 / 1.05 * 1200 = 1440.
    const double price = StrToFloatDef(row->text(col::Price), 0);
    const double current = StrToFloatDef(row->text(col::Exponent), 0);
    const double audit = StrToFloatDef(row->text(col::Audit), 0);
    row->setFloat(col::Present, current != 0 ? audit / current * price : 0);
}

TTechNormMan::~TTechNormMan() {
    if (!Tree) return;
    // The handlers capture this manager, so one left on the tree would call into a destroyed
    // object at the next event.
    Tree->OnEditing = nullptr;
    Tree->OnFocusedColumnChanged = nullptr;
    Tree->OnEdited = nullptr;
}

void TTechNormMan::BindTree(TTreeList* tree) {
    if (!tree) return;
    Tree = tree;
    for (int c : {col::SqCost, col::UCost, col::Audit, col::Present})
        if (TTreeListColumn* column = Tree->column(c)) column->setVisible(false);
    Tree->OnEditing = [this](TTreeList& sender, TTreeListNode* node, bool& allow) {
        AllowIndexEdit(sender, node, allow);
    };
    Tree->OnFocusedColumnChanged = [this](TTreeList& sender, TTreeListColumn* previous,
                                          TTreeListColumn* focused) {
        TrackIndexColumn(sender, previous, focused);
    };
    Tree->OnEdited = [this](TTreeList& sender, TTreeListNode* node) { IndexEdited(sender, node); };
}

bool TTechNormMan::RebuildRows() {
    if (!SourceRoot) return false;
    // A root without an object takes the item path, since the cast then gives null. Both builders
    // end their bulk update before they return, so the expansion runs outside it.
    const bool result =
        dynamic_cast<TProject*>(SourceRoot->Data) ? AddProjectRows() : AddItemRows();
    if (Tree) Tree->fullExpand();
    return result;
}

bool TTechNormMan::AddItemRows() {
    if (!Tree) return false;
    BulkUpdate update(*Tree);
    Tree->clearNodes();
    // A root without children still clears the tree and counts as success, whereas AddProjectRows
    // returns before clearing and keeps the old rows.
    if (SourceRoot->GetCount() > 0) AddItemChildren(SourceRoot, nullptr);
    return true;
}

void TTechNormMan::AddItemChildren(TIoMemNode* source, TTreeListNode* parent) {
    for (int i = 0; i < source->GetCount(); ++i) {
        TIoMemNode* child = source->GetItem(i);
        // A node that carries no bill item is left out like an item of another kind.
        auto* item = dynamic_cast<TBQItem*>(child->Data);
        // Skipping a child drops its whole subtree, because the recursion comes after this test.
        // The outline numbers show no gap, as they count rows and not source nodes.
        if (!item || (item->GetKind() != 1 && item->GetKind() != 2)) continue;
        TTreeListNode* row = parent ? parent->addChild() : Tree->add();
        row->setText(col::Seq, outlineNumber(*Tree, row));
        fillFigures(row, read(*item), true);
        row->setData(static_cast<TIoObject*>(item));
        if (child->GetCount() > 0) AddItemChildren(child, row);
    }
}

bool TTechNormMan::AddProjectRows() {
    if (!Tree || SourceRoot->GetCount() == 0) return false;
    BulkUpdate update(*Tree);
    Tree->clearNodes();
    // The walk is depth-first and starts with the root itself. A node that gets no row still has
    // its children visited, so projects from different depths end up in one flat list numbered 1,
    // 2, 3.
    std::function<void(TIoMemNode*)> visit = [&](TIoMemNode* node) {
        auto* project = dynamic_cast<TProject*>(node->Data);
        if (project && project->GetKind() == 6) {
            TTreeListNode* row = Tree->add();
            row->setInt(col::Seq, Tree->count());
            fillFigures(row, read(*project), false);
            row->setData(static_cast<TIoObject*>(project));
        }
        for (int i = 0; i < node->GetCount(); ++i) visit(node->GetItem(i));
    };
    visit(SourceRoot);
    return true;
}

void TTechNormMan::WriteIndexElement(TTreeListNode* row, int element) {
    TIoObject* object = sourceOf(row);
    if (!object || element < 0) return;
    std::string* indexText = indexTextOf(object);
    if (!indexText) return;
    // The stored text is parsed afresh so that the other elements survive: with "1.05;1.1" stored
    // and 1.2 in the Audit cell, writing element 1 gives "1.05;1.2".
    std::vector<std::string> indices = splitIndexText(*indexText);
    setIndexElement(indices, element, row->text(element == 0 ? col::Exponent : col::Audit));
    *indexText = joinIndexText(indices);
    object->Save(2);
}

void TTechNormMan::WriteBackRow(TTreeListNode* row) {
    // Both elements are written whichever cell was edited, so a row with a source object is saved
    // twice per call. The cells must already hold the new values.
    WriteIndexElement(row, 0);
    WriteIndexElement(row, 1);
    UpdatePresentValue(row);
}

void TTechNormMan::AllowIndexEdit(TTreeList& sender, TTreeListNode* /*node*/, bool& allow) {
    allow = isIndexColumn(sender.focusedColumn());
}

void TTechNormMan::TrackIndexColumn(TTreeList& sender, TTreeListColumn* /*previous*/,
                                    TTreeListColumn* /*focused*/) {
    // IndexEdited receives the node but no column, so the kind of the focused column is remembered
    // here for it.
    IndexColumnFocused = isIndexColumn(sender.focusedColumn());
}

void TTechNormMan::IndexEdited(TTreeList& /*sender*/, TTreeListNode* node) {
    if (IndexColumnFocused) WriteBackRow(node);
}

void TTechNormMan::ApplyIndexToAll(const std::string& index) {
    if (!Tree || Tree->count() == 0) return;
    // Every row is stored in one transaction of the rows' document: all rows or none.
    TIoModule* document = nullptr;
    // The first top-level row whose object has an owner supplies the document. If there is none,
    // the rows are still saved, only without a surrounding transaction.
    for (int i = 0; i < Tree->count() && !document; ++i)
        if (TIoObject* object = sourceOf(Tree->item(i)); object && object->Owner())
            document = object->Owner()->Module();
    std::optional<TIoTransaction> transaction;
    if (document) transaction.emplace(document);
    platform::TBusyWork busy("正在应用全部…", Tree->totalCount());
    int done = 0;
    std::function<void(TTreeListNode*)> apply = [&](TTreeListNode* row) {
        // The cell is set first because WriteBackRow takes the index from it. The audit index is
        // stored back as its cell shows it.
        row->setText(col::Exponent, index);
        WriteBackRow(row);
        busy.step(++done);
        for (int i = 0; i < row->count(); ++i) apply(row->item(i));
    };
    for (int i = 0; i < Tree->count(); ++i) apply(Tree->item(i));
    // An exception while a row is being stored leaves the method before this point, so the commit
    // happens only after the last row.
    if (transaction) transaction->Commit();
}
