#pragma once
#include <string>

#include "records/TechNormManIntf.h"

class TIoMemNode;
class TIoObject;

namespace platform {
class TTreeList;
class TTreeListColumn;
class TTreeListNode;
}  // namespace platform

// Column indices of the indicator tree tlTechNorm.
namespace TechNormColumn {
constexpr int Seq = 0;
constexpr int No = 1;
constexpr int Name = 2;
constexpr int Attr = 3;
constexpr int Unit = 4;
constexpr int Qty = 5;
constexpr int SqCost = 6;
constexpr int UCost = 7;
constexpr int Total = 8;
constexpr int Price = 9;
constexpr int Exponent = 10;  // "当期指数"
constexpr int Audit = 11;     // "审核指数"
constexpr int Present = 12;   // "标准项目指标现值"
constexpr int Count = 13;
}  // namespace TechNormColumn

// The technical-economic indicators: the priced bill items of a unit project (as a tree) or the
// unit projects of a group (as a flat list) in the indicator tree, with the two price indices
// the user keeps per row. The indices live in the items' and projects' index texts, and every
// change is saved at once; the rows themselves are rebuilt from the source tree each time.
class TTechNormMan : public TechNormManIntf {
public:
    TTechNormMan() = default;
    // Takes its handlers off the tree, which outlives the manager (the window goes last).
    ~TTechNormMan() override;
    TTechNormMan(const TTechNormMan&) = delete;
    TTechNormMan& operator=(const TTechNormMan&) = delete;

    // Hides the helper columns and installs the edit handlers; nothing for no tree.
    void BindTree(platform::TTreeList* tree);

    void SetSourceRoot(TIoMemNode* root) override { SourceRoot = root; }
    // All rows again from SourceRoot, fully expanded; false (rows unchanged) without a tree or
    // a source, and for a project group without projects.
    bool RebuildRows();
    void Rebuild() override { RebuildRows(); }
    // Every row's current index becomes the text (unchecked) and is stored.
    void ApplyIndexToAll(const std::string& index) override;

    // Tree handlers: only the two index columns are edited, and an edit is written back.
    void AllowIndexEdit(platform::TTreeList& sender, platform::TTreeListNode* node, bool& allow);
    void TrackIndexColumn(platform::TTreeList& sender, platform::TTreeListColumn* previous,
                          platform::TTreeListColumn* focused);
    void IndexEdited(platform::TTreeList& sender, platform::TTreeListNode* node);

    TIoMemNode* SourceRoot = nullptr;     // not owned
    platform::TTreeList* Tree = nullptr;  // not owned
    bool IndexColumnFocused = false;

private:
    bool AddItemRows();
    bool AddProjectRows();
    void AddItemChildren(TIoMemNode* source, platform::TTreeListNode* parent);
    // Stores cell 10 (element 0) or 11 (element 1) of the row in its source's index text.
    void WriteIndexElement(platform::TTreeListNode* row, int element);
    void WriteBackRow(platform::TTreeListNode* row);
};

// The row's present value: audit index / current index × unit price (0 without a current index).
void UpdatePresentValue(platform::TTreeListNode* row);
