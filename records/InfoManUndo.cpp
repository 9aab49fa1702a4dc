/*
 * Records edits as journal steps, takes them back or forward, and then brings the trees and
 * dependent values into line. An edit opens its step with EditStep; Undo and Redo let the journal
 * restore the records and fill a list of what it touched, from which AfterRestore works. The
 * origin scope is opened first and lasts until the method returns, so the follow-ups run under the
 * Undo origin as well.
 */
#include <string>
#include <vector>

#include "host/ChangeLog.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "records/InfoMan.h"

namespace {

// Where a field of an item sits in its images.
size_t ItemField(const char* name) {
    // An unknown name gives the field count, one past the last index, so callers compare the
    // result with an image's size before using it.
    const auto& fields = TBaseInfo::FieldDefs();
    for (size_t i = 0; i < fields.size(); ++i)
        if (std::string(fields[i].Name) == name) return i;
    return fields.size();
}

}  // namespace

TEditJournal::TStep TInfoMan::EditStep(const std::string& label, std::vector<TIoTable*> tables) {
    // The item table goes in front of the caller's tables, so a caller names only the others.
    if (Table) tables.insert(tables.begin(), Table);
    return TEditJournal::TStep(&Journal, label, std::move(tables));
}

InfoTreeManIntf* TInfoMan::TreeManOfRecord(const TBaseInfo& record) {
    // The filing mark wins over the group: "Record5" with GroupNo 2 goes to the filing tree, and
    // to the attribute tree only when there is no filing manager.
    if (record.RECORDID.find("Record") != std::string::npos && FilingTreeMan)
        return FilingTreeMan.get();
    switch (record.GroupNo) {
        case 1:
            return BudgetTreeMan.get();
        case 2:
            return AttrTreeMan.get();
        case 3:
            return CalcTreeMan.get();
        default:
            return nullptr;
    }
}

std::vector<TIoTable*> TInfoMan::IndicatorTables() {
    TIoModule* module = GroupMode ? ProjectGroupModule() : UnitProjectModule();
    if (!module) return {};
    TIoTable* table = module->GetIoTable(GroupMode ? TTableClass::Project : TTableClass::BQItem);
    if (!table) return {};
    return {table};
}

bool TInfoMan::Undo() {
    TChangeOriginScope origin(Table ? Table->Module() : nullptr, ChangeOrigin::Undo);
    std::vector<TEditJournal::TRestored> restored;
    if (!Journal.Undo(restored)) return false;
    AfterRestore(restored);
    return true;
}

bool TInfoMan::Redo() {
    TChangeOriginScope origin(Table ? Table->Module() : nullptr, ChangeOrigin::Undo);
    std::vector<TEditJournal::TRestored> restored;
    if (!Journal.Redo(restored)) return false;
    AfterRestore(restored);
    return true;
}

// The rows show the records again; then every item whose content came back hears its
// follow-ups, as if the user had typed the old value.
void TInfoMan::AfterRestore(const std::vector<TEditJournal::TRestored>& restored) {
    bool others = false;
    for (const auto& entry : restored)
        if (entry.Record && entry.Record->Owner() != Table) others = true;
    for (InfoTreeManIntf* tree :
         {BudgetTreeMan.get(), AttrTreeMan.get(), CalcTreeMan.get(), FilingTreeMan.get()})
        if (tree && !tree->Closed()) tree->Reload();
    if (others && TechNormMan) TechNormMan->Rebuild();

    static const size_t contentField = ItemField("Content");
    for (const auto& entry : restored) {
        auto* record = dynamic_cast<TBaseInfo*>(entry.Record);
        if (!record || record->Owner() != Table || entry.Previous.size() <= contentField) continue;
        // Previous is what the item held before the restoring. If "A" was edited to "B", undo
        // leaves "A" in Content and "B" here; equal texts need no follow-up.
        const auto* previous = std::get_if<std::string>(&entry.Previous[contentField]);
        if (!previous || *previous == record->Content) continue;
        ItemRestored(TreeManOfRecord(*record), *record, *previous);
    }
    bool description = false;
    for (const auto& entry : restored) {
        auto* record = dynamic_cast<TBaseInfo*>(entry.Record);
        static const size_t codeField = ItemField("Code");
        // Without an item object to ask, the code is read from the previous image, so a
        // description that the restoring removed is noticed too.
        const bool went = !record && entry.Previous.size() > codeField &&
                          entry.Previous[codeField] == TFieldValue{std::string("BZXX")};
        if ((record && record->Code == "BZXX") || went) description = true;
    }
    if (description && DescriptionForm) DescriptionForm->OpenDescription();
    NotifyBudgetChanged();
}
