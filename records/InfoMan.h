#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/BaseInfo.h"
#include "records/EditJournal.h"
#include "records/InfoManFactories.h"

class TIntfBaseInfo;
class TIntfMod;
class TIoModule;
class TIoTable;
class TBaseInfoTable;
class TExtraValue;
class TPriceSumTree;
class TStrStrHashMap;

namespace platform {
class TControl;
class TTreeList;
class TWinControl;
}  // namespace platform

// Window pages the records manager distinguishes (index of the page control).
namespace InfoPage {
constexpr int Budget = 0;
constexpr int Description = 1;
constexpr int Attributes = 2;
constexpr int Calculation = 3;
constexpr int TechNorm = 4;
constexpr int Filing = 6;
}  // namespace InfoPage

// The records manager: the information items of a document, value access by code, item
// templates, the title lines, the required-item check, the computed cost items and the
// document's lifecycle with its links to the other host modules. The hub between the
// module object, the window, the trees and the host. One file per responsibility:
// InfoManValues (value access), InfoManTemplates, InfoManTitle, InfoManCheck, InfoManCosts,
// InfoManLifecycle (opening, new documents, saving), InfoManPages (pages of the window),
// InfoManLinks (the other host modules) and ItemReactions (storing an edited item and what it
// starts).
class TInfoMan {
public:
    explicit TInfoMan(TIntfBaseInfo* owner, InfoManFactories factories = {});
    ~TInfoMan();
    TInfoMan(const TInfoMan&) = delete;
    TInfoMan& operator=(const TInfoMan&) = delete;

    // --- Items and value access.
    std::string GetValue(const std::string& code);
    std::string GetGroupValue(const std::string& code, int32_t group);
    bool SetValue(const std::string& code, const std::string& text);
    bool SetGroupValue(const std::string& code, int32_t group, const std::string& text);
    // group -1: any group.
    std::string ReadContent(const std::string& code, int32_t group);
    void WriteContent(const std::string& code, const std::string& text, int32_t group);
    void WriteContentAndExt(const std::string& code, const std::string& content,
                            const std::string& extValue);
    void WriteExtValue(const std::string& code, const std::string& extValue);
    TExtraValue* FindExtraValue(const std::string& key, bool fromProjectGroup, bool create);
    void NotifyInfoChanged(const std::string& code, const std::string& previous,
                           const std::string& current);
    void NotifyBudgetChanged();

    // Tree and indicator commands of the window, by the index of the shown page.
    void AddNode(int page, bool asChild);
    void DeleteFocused(int page);
    void MoveUp(int page);
    void MoveDown(int page);
    void Template(int page, bool apply);
    void SetTemplateMode(int page, bool on);
    void ShowCodeColumn(int page, bool visible);
    void ApplyCurrentIndex(const std::string& index);
    void BeginFlagEdit(platform::TTreeList* treeList);
    void EndFlagEdit(platform::TTreeList* treeList, bool& accept);

    // --- Item templates.
    std::string FindTypeTemplate(const std::string& projectType);
    // Raises EStreamError when the file ends inside a record; the records read before stay
    // in TemplateList.
    bool LoadTemplateFile(const std::string& path);
    bool SaveTemplateFile(const std::string& path);
    // Runs in one transaction of the document: an error half-way leaves the table as it was
    // and reaches the caller.
    void ApplyTemplateList(bool whole, int32_t group);
    void ApplyTypeTemplate(const std::string& projectType);

    // --- Title lines (1 title, 2 result-file configuration, 3 result-file compilation).
    std::string GetTitleLine(int line);
    std::string BuildTitle(bool newDocument);
    std::string BuildConfigLine();
    std::string BuildCompileLine();

    // --- Required-item check.
    bool CheckRequired(std::string& message, int32_t flagMask, bool showWindow);

    // --- Compile status and computed cost items.
    std::string GetStatusCode();
    std::string GetGroupStatus();
    void UpdateTotals();
    void UpdateGroupCosts(bool withComposition);
    void UpdateIndicatorItem();
    void UpdateTenThousandTotal();
    std::string GetUnitCostText();
    void RefreshCalcInfo();
    bool FillCalcAmounts(TStrStrHashMap* map);
    double GetPriceAmount(const std::string& costCode);

    // --- Document lifecycle.
    bool LoadInfo();
    bool PrepareSave();
    void MarkClosed();
    bool InitNewDocument(bool unitProject);
    std::string ReadWizardText(int query);
    void FillPickLists();
    void FillTollAreaCodes();

    // --- Pages of the window (button: the navigation button that was clicked).
    void RefreshPage(int page);
    void RefreshGroupPage(int page);
    void ShowBudgetPage(platform::TControl* button);
    void ShowAttrPage(platform::TControl* button);
    void ShowCalcPage(platform::TControl* button);
    void ShowFilingPage(platform::TControl* button);
    void ShowCompileDescription(platform::TControl* button, platform::TWinControl* sheet);
    void RefreshTechNorm();

    // --- Links to other modules.
    void RefreshBD();
    void RefreshRegionClass(bool notify);
    void SetRegionNumber(const std::string& regionClass);
    void NotifyCostsChanged();
    void NotifyDocumentChanged(int32_t code);
    void SetRegionText(const std::string& regionClass);
    void SelectTollStandard(const std::string& regionClass);
    void SendBuildingSize(const TBaseInfo* record);
    void NotifyPriceInputs();
    void PickCalcItems();

    // --- Storing an edit of one item in a tree, with its reactions (ItemReactions).
    // The one way a finished edit reaches the document. The tree has filled record from its
    // row; before is a copy of the record as it stood before the edit, none for a record
    // made for this edit. One step of the undo history: the reactions of the code that come
    // before the save (only for a record that was there before), the save, then the
    // reactions after it, the tree's change notice among them. When the save fails (false,
    // or an error of the document, which goes on to the caller) the record holds what it
    // held before, a new one leaves the table, and no reaction after the save runs.
    bool StoreEdit(InfoTreeManIntf& tree, TBaseInfo& record, const TBaseInfo* before);
    // The region class of a unit project follows its project group: not edited in the tree.
    bool ItemFollowsGroup(const std::string& code) const;
    // An undo or redo gave the record back its content: the follow-ups of the code that
    // reach the host modules and the window run again; the document is not touched.
    void ItemRestored(InfoTreeManIntf* tree, const TBaseInfo& record,
                      const std::string& oldContent);

    // --- Undo and redo of the user's changes (InfoManUndo). A step spans one user action;
    // the window and the tree managers open one around what they do.
    TEditJournal::TStep EditStep(const std::string& label, std::vector<TIoTable*> tables = {});
    bool Undo();
    bool Redo();
    TEditJournal Journal;

    // --- Fields.
    TIntfBaseInfo* Owner;             // not owned
    TBaseInfoTable* Table = nullptr;  // not owned; none until LoadInfo
    std::vector<std::unique_ptr<TBaseInfo>> TemplateList;
    std::unique_ptr<DescriptionFormIntf> DescriptionForm;
    std::unique_ptr<InfoTreeManIntf> BudgetTreeMan;
    std::unique_ptr<InfoTreeManIntf> AttrTreeMan;
    std::unique_ptr<InfoTreeManIntf> CalcTreeMan;
    std::unique_ptr<TechNormManIntf> TechNormMan;
    std::unique_ptr<InfoTreeManIntf> FilingTreeMan;
    std::string DBFileName;
    bool GroupMode = false;
    TPriceSumTree* PriceSumTree = nullptr;  // not owned
    TIntfMod* Module150 = nullptr;          // not owned
    TIntfMod* Module140 = nullptr;          // not owned

private:
    struct SavedValue {
        std::string Content;
        std::string RecordId;
    };
    class SavedValues;

    bool TableAttached() const;
    void OpenTable();
    bool LocateCode(const std::string& code, int32_t group);
    TBaseInfo* CurrentItem();
    std::string SignerFallback(const std::string& code);
    InfoTreeManIntf* TreeManOfPage(int page);
    InfoTreeManIntf* TreeManOfRecord(const TBaseInfo& record);
    // The tables "应用全部" writes: the items or projects the indicator rows show.
    std::vector<TIoTable*> IndicatorTables();
    void AfterRestore(const std::vector<TEditJournal::TRestored>& restored);
    void RefreshTreeRows(const std::string& code);
    void ApplyStatusRule(const std::string& statusCode, const std::string& total);
    void WriteBudgetItem(const std::string& code, const std::string& text);

    void ApplyWhole();
    struct MergePlan;
    MergePlan PlanMerge();
    void Merge();
    // The whole application would store nothing: the table was read just now and is in the
    // template's shape already, and the document flag is reset.
    bool WholeLeavesAsIs();
    void RemoveOldItems(int32_t group, SavedValues& saved);
    void InsertTemplateItems(int32_t group);
    void RestoreValues(const SavedValues& saved);
    int ConsumeDocumentFlag();

    TIoModule* UnitProjectModule() const;
    TIoModule* ProjectGroupModule() const;
    // The document belongs to a project group.
    bool InGroupDocument() const;

    // Where a host module is looked for: the module's own search (document, then the
    // application), the document's registry, or the enclosing project group's registry.
    enum class TModuleScope { Module, Document, ProjectGroup };
    TIntfMod* findHostModule(int32_t id, TModuleScope scope) const;
    // The host module with that id if it is of class T; none otherwise.
    template <class T>
    T* hostModule(int32_t id, TModuleScope scope = TModuleScope::Module) const {
        return dynamic_cast<T*>(findHostModule(id, scope));
    }

    InfoManFactories Factories;
    // The table's change count right after LoadInfo read it, until the template is applied.
    std::optional<uint64_t> JustReadChanges;
    // The merge's plan from the look at whether the application writes anything, with the
    // table's change count then: the merge itself takes it while the table is unchanged since.
    std::shared_ptr<MergePlan> KeptPlan;
    uint64_t KeptPlanChanges = 0;
};
