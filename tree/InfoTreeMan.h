#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/Utils.h"
#include "platform/ControlGuard.h"
#include "records/InfoTreeManIntf.h"
#include "tree/InfoColumns.h"

class TInfoMan;
class TBaseInfo;
class TBaseInfoTable;

namespace platform {
class TObject;
class TTreeList;
class TTreeListColumn;
class TTreeListNode;
class TControl;
class TBusyWork;
struct TCustomDrawCell;
}  // namespace platform

// One group of information items shown and edited as a tree list: loads the items into
// rows and writes every finished cell edit back into its record (creating records for rows
// the user added), which the records manager then stores with the follow-ups of its code.
class TInfoTreeMan : public InfoTreeManIntf {
public:
    explicit TInfoTreeMan(TInfoMan* owner);
    ~TInfoTreeMan() override;
    TInfoTreeMan(const TInfoTreeMan&) = delete;
    TInfoTreeMan& operator=(const TInfoTreeMan&) = delete;

    // --- Binding, loading and write-back.
    // Installs the event handlers on the tree and applies the normal layout.
    void BindTree(platform::TTreeList* tree);
    void SetGroupNo(int32_t group) { Group = group; }
    bool LoadFromOwner() override;
    bool Reload() override;
    bool RowsCurrent() const override;
    void RowsRefreshed() override;
    bool ShowsGroup(int32_t group) const override;
    bool LoadTree(TBaseInfoTable* table, platform::TTreeList* tree, int32_t group,
                  std::vector<std::unique_ptr<TBaseInfo>>* templateList);
    void FillNode(platform::TTreeListNode* node, TBaseInfo* record);
    void StoreNode(TBaseInfo* record, platform::TTreeListNode* node, const std::string& parentId,
                   int32_t defaultSeq);
    bool RefreshNodeByCode(const std::string& code) override;
    void NodeEdited(platform::TTreeListNode* node);

    void SetBandCaption(platform::TControl* button) override;
    void SetClosed(bool closed) override { IsClosed = closed; }
    bool Closed() const override { return IsClosed; }
    int32_t GroupNo() const override { return Group; }
    bool HasCodeIndex() const override { return CodeIndex->Count() > 0; }
    TBaseInfo* CodeIndexRecord(const std::string& code) override;
    void SetCodeRowCell(const std::string& code, int column, const std::string& text) override;

    // --- Cell editing and display (handlers installed by BindTree).
    void AllowEdit(platform::TTreeListNode* node, bool& allow);
    void EditTextChanged();
    void PickCloseUp(bool& accept);
    int GetEditColumn(platform::TTreeListNode* node);
    void DateConfirmed(platform::TObject* sender);
    void CalcButtonClick();
    void FlagPopup();
    void FlagCloseUp(std::string& value, bool& accept);
    void KeyPressed(char32_t& key);
    void DrawRowCell(platform::TCustomDrawCell& cell);
    void DrawLeadCell(platform::TCustomDrawCell& cell);
    void DrawContentCell(platform::TCustomDrawCell& cell);

    // --- Commands, layouts and templates.
    void AddNode(bool asChild) override;
    void DeleteFocused() override;
    void Renumber();
    void MoveUp() override;
    void MoveDown() override;
    void SetLayout(bool normal);
    void SetTemplateMode(bool on) override;
    void ShowCodeColumn(bool visible) override;
    void ApplyTemplate() override;
    void SaveTemplate() override;
    void CollectRecords(std::vector<TBaseInfo*>& list) override;
    // The folder the template dialogs start in.
    static std::string TemplateFolder();

    // --- Calculation items.
    void RefreshCalcContents() override;
    void AddCalcItem(int32_t number, const std::string& code, const std::string& text1,
                     const std::string& text2, const std::string& text3,
                     const std::string& text4) override;

    // --- Fields.
    TInfoMan* Owner;                      // not owned
    platform::TTreeList* Tree = nullptr;  // not owned
    TBaseInfoTable* Table = nullptr;      // not owned
    bool StructureEdit = false;
    std::vector<std::unique_ptr<TBaseInfo>>* TemplateList = nullptr;  // not owned
    int32_t Group = 0;
    bool EditorChanged = false;
    bool IsClosed = false;
    // Set by a load with the table's change count then; cleared by whatever changes the
    // rows.
    bool FreshLoad = false;
    uint64_t LoadedChanges = 0;
    // The busy indication of the load running, and the rows it made so far.
    platform::TBusyWork* LoadProgress = nullptr;
    int LoadedRows = 0;
    std::unique_ptr<TStrHashMap> CodeIndex;
    std::unique_ptr<TStrHashMap> FilingIndex;
    // The groups of the filing tree's items (it shows the filed items of every group).
    std::vector<int32_t> FilingGroups;

private:
    // The group's stored items by parent id, each list in the order a level shows them. The
    // keys view the items' own PARENTID: the lists live only while the records stay as read.
    using TChildLists = std::unordered_map<std::string_view, std::vector<TBaseInfo*>>;
    // records: how many the lists hold.
    TChildLists GroupByParent(TBaseInfoTable& table, size_t& records) const;
    // The items below parentId in the order the tree shows them, depth first: visit(item,
    // what its parent's visit gave) gives what the item's children get.
    template <typename Parent, typename Visit>
    static void WalkLevels(const TChildLists& children, std::string_view parentId, Parent parent,
                           std::vector<const TBaseInfo*>& path, const Visit& visit);
    void LevelLoad(const TChildLists& children, platform::TTreeList& tree,
                   std::string_view parentId, platform::TTreeListNode* parent,
                   std::vector<const TBaseInfo*>& path);
    void FilingLoad(TBaseInfoTable& table, platform::TTreeList& tree);
    void CopyContentToMemo();
    // The items of the group the tree shows, in the order it shows them (the filing tree's
    // aside), read from the table: what a tree would hold where there is none.
    std::vector<TBaseInfo*> TreeRecords();
    // What a calculation row's item is to hold: its amount, or its line's text.
    std::string CalcContent(const TBaseInfo& record, const TStrStrHashMap& lines) const;
    int RecordIdColumn() const;
    int FlagColumn() const;
    platform::TTreeListNode* IndexedRow(const std::string& code) const;
    void ForgetIndexedRow(const platform::TTreeListNode* node);
    void ExchangeWithSibling(platform::TTreeListNode* node, platform::TTreeListNode* sibling,
                             bool up);
    // The code each indexed row was entered under, so a deleted row leaves no entry behind:
    // taken from the indexes by the first row deleted after a load.
    std::unordered_map<const platform::TTreeListNode*, std::string> IndexedCodes;
    bool IndexedCodesTaken = false;
    // The date editor's drop-down opened last, and whether the tree is still there when the
    // manager goes (the window may be freed first).
    platform::TControl* DatePanel = nullptr;
    platform::TControlGuard DatePanelGuard;
    platform::TControlGuard TreeGuard;
};

// The records manager's factory of tree managers (InfoManFactories::CreateTreeMan).
std::unique_ptr<InfoTreeManIntf> CreateInfoTreeMan(TInfoMan& owner);
// What the module does for each information tree at initialisation: binds the manager (one
// that CreateInfoTreeMan made) to the tree list, then sets its change notification and its
// group. False for another kind of manager or no tree.
bool BindInfoTree(InfoTreeManIntf* manager, platform::TTreeList* tree, int32_t group,
                  TChangedEvent onChanged = {});

// The record a tree row carries, or none.
TBaseInfo* NodeRecord(const platform::TTreeListNode* node);
// The entries of a pick list kept in an item's extended value: the pieces between "\",
// empty pieces dropped, each piece whole with its blanks.
std::vector<std::string> PickEntries(const std::string& extValue);
