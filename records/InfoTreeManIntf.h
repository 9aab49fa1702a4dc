#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

class TBaseInfo;
class TInfoMan;
class InfoTreeManIntf;

namespace platform {
class TControl;
}  // namespace platform

// Who reports a change: the records manager (a value set through it) or the tree manager
// whose row was edited.
using TChangeSender = std::variant<TInfoMan*, InfoTreeManIntf*>;
// A notification with its sender.
using TChangedEvent = std::function<void(TChangeSender sender)>;

// What the records manager asks of a tree manager: one group of items shown and edited
// as a tree. The tree layer implements it; the records manager owns the objects that its
// factory creates.
class InfoTreeManIntf {
public:
    virtual ~InfoTreeManIntf() = default;

    // Loading and refreshing.
    virtual bool LoadFromOwner() = 0;
    virtual bool Reload() = 0;
    // True while neither the table nor the rows have changed since the rows were last
    // loaded: they then stand as a reload would make them, and a page shown again keeps them.
    virtual bool RowsCurrent() const { return false; }
    // The caller wrote the rows of what it changed since RowsCurrent: they stand as a reload
    // would make them again.
    virtual void RowsRefreshed() {}
    // Whether the rows may show items of that group.
    virtual bool ShowsGroup(int32_t /*group*/) const { return true; }
    // Fills the row of the item with that code again from its record.
    virtual bool RefreshNodeByCode(const std::string& code) = 0;
    // The navigation button that was clicked names the tree's band.
    virtual void SetBandCaption(platform::TControl* button) = 0;
    virtual void SetClosed(bool closed) = 0;
    virtual bool Closed() const = 0;
    virtual int32_t GroupNo() const = 0;

    // The code index: the first row loaded with a code (groups 1, 2 and 3).
    virtual bool HasCodeIndex() const = 0;
    // Record of that row; none when there is no row or the row has no record.
    virtual TBaseInfo* CodeIndexRecord(const std::string& code) = 0;
    // Changes one cell of that row only; the record follows when the row is written back.
    virtual void SetCodeRowCell(const std::string& code, int column, const std::string& text) = 0;

    // Tree commands of the window.
    virtual void AddNode(bool asChild) = 0;
    virtual void DeleteFocused() = 0;
    virtual void MoveUp() = 0;
    virtual void MoveDown() = 0;
    virtual void ApplyTemplate() = 0;
    virtual void SaveTemplate() = 0;
    virtual void SetTemplateMode(bool on) = 0;
    virtual void ShowCodeColumn(bool visible) = 0;
    // Appends the records of the tree, depth first, for a template file.
    virtual void CollectRecords(std::vector<TBaseInfo*>& list) = 0;

    // Calculation tree.
    virtual void RefreshCalcContents() = 0;
    virtual void AddCalcItem(int32_t number, const std::string& code, const std::string& text1,
                             const std::string& text2, const std::string& text3,
                             const std::string& text4) = 0;

    // Called after every written-back edit; the module installs the window's title refresh
    // on the budget tree's manager.
    TChangedEvent OnChanged;
};
