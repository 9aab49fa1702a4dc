/*
 * Reads and writes single information items by code, with a group where one is given, and holds
 * the look-ups and notifications the other methods share. GetValue and SetValue, with their group
 * forms, go through the table's GetInfo and SetInfo, and the setters then refresh tree rows and
 * notify the budget listener. ReadContent and the Write methods locate the row themselves, and the
 * writers save it without refreshing or notifying here. Locating changes the table's current row,
 * which matters to a caller that is walking the table.
 */
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "intf/IntfBaseInfo.h"
#include "records/InfoMan.h"
#include "shared/AppFuncs.h"

bool TInfoMan::TableAttached() const {
    return Table && Table->Connection;
}

// Table must not be null here; callers check TableAttached first.
void TInfoMan::OpenTable() {
    if (!Table->IsOpen()) Table->Open();
}

// Makes the item current; group -1 looks by code alone.
bool TInfoMan::LocateCode(const std::string& code, int32_t group) {
    if (group == -1) return Table->Locate("CODE", TFieldValue{code});
    return Table->Locate("Code;GroupNo", {TFieldValue{code}, TFieldValue{int64_t{group}}});
}

TBaseInfo* TInfoMan::CurrentItem() {
    // The cast is unchecked and passes a null on, so callers test the result.
    return static_cast<TBaseInfo*>(Table->GetCurObject());  // the item table holds items only
}

std::string TInfoMan::GetValue(const std::string& code) {
    if (!Table) return {};
    std::string result = Table->GetInfo(code);
    if (result.empty()) result = SignerFallback(code);
    return result;
}

std::string TInfoMan::GetGroupValue(const std::string& code, int32_t group) {
    if (!Table) return {};
    std::string result = Table->GetInfo(code, group);
    // The fallback ignores the group: it goes by code and compile status alone.
    if (result.empty()) result = SignerFallback(code);
    return result;
}

// "DQBZR" and "DQFHR" stand for the signer items of the current compile status.
std::string TInfoMan::SignerFallback(const std::string& code) {
    if (Trim(code).empty() || !Table) return {};
    const std::string status = ReadContent("BZZT", -1);
    struct Signers {
        const char* Status;
        const char* Compiler;
        const char* Reviewer;
    };
    static const Signers table[] = {
        {"标底", "ZJZXBZR", "SHR"},
        {"招标", "ZBBZR", "ZJGCS"},
        {"投标", "BJY", "TBSHR"},
    };
    // The status must match exactly. With "招标", "DQBZR" reads the item "ZBBZR" and "DQFHR" reads
    // "ZJGCS"; another status or code gives an empty text.
    for (const Signers& s : table) {
        if (status != s.Status) continue;
        if (code == "DQBZR") return Table->GetInfo(s.Compiler);
        if (code == "DQFHR") return Table->GetInfo(s.Reviewer);
        break;
    }
    return {};
}

void TInfoMan::RefreshTreeRows(const std::string& code) {
    for (InfoTreeManIntf* tree :
         {BudgetTreeMan.get(), AttrTreeMan.get(), CalcTreeMan.get(), FilingTreeMan.get()}) {
        if (tree) tree->RefreshNodeByCode(code);
    }
}

bool TInfoMan::SetValue(const std::string& code, const std::string& text) {
    if (!Table) return false;
    // Rows are refreshed and the listener is told even when SetInfo returns false; the result only
    // goes back to the caller.
    const bool result = Table->SetInfo(code, text);
    RefreshTreeRows(code);
    NotifyBudgetChanged();
    return result;
}

bool TInfoMan::SetGroupValue(const std::string& code, int32_t group, const std::string& text) {
    if (!Table) return false;
    const bool result = Table->SetInfo(code, group, text);
    // The refresh gets no group, so each existing tree is asked for the code alone.
    RefreshTreeRows(code);
    NotifyBudgetChanged();
    return result;
}

std::string TInfoMan::ReadContent(const std::string& code, int32_t group) {
    // An empty result can mean an empty content, a missing item or a table without connection; the
    // caller cannot tell them apart.
    if (!TableAttached()) return {};
    OpenTable();
    if (!LocateCode(code, group)) return {};
    TBaseInfo* item = CurrentItem();
    return item ? item->Content : std::string();
}

void TInfoMan::WriteContent(const std::string& code, const std::string& text, int32_t group) {
    if (Trim(code).empty() || !TableAttached()) return;
    OpenTable();
    if (!LocateCode(code, group)) {
        auto* item = dynamic_cast<TBaseInfo*>(Table->NewObject(""));
        if (!item) return;
        item->Code = code;
        item->Content = text;
        // Group -1 only means "any group" for the look-up and must not be stored, so the new item
        // keeps the group it was created with.
        if (group != -1) item->GroupNo = group;
        item->Save(0);
        return;
    }
    TBaseInfo* item = CurrentItem();
    // A look-up may match more loosely than the code as given; never overwrite another item.
    if (!item || UpperCase(Trim(item->Code)) != UpperCase(Trim(code))) return;
    item->Content = text;
    item->Save(2);
}

void TInfoMan::WriteContentAndExt(const std::string& code, const std::string& content,
                                  const std::string& extValue) {
    if (Trim(code).empty() || !TableAttached()) return;
    OpenTable();
    // The look-up takes the code in any group, and a new item is given no group here.
    if (!LocateCode(code, -1)) {
        auto* item = dynamic_cast<TBaseInfo*>(Table->NewObject(""));
        if (!item) return;
        item->Code = code;
        item->Content = content;
        item->ExtValue = extValue;
        item->Save(0);
        return;
    }
    TBaseInfo* item = CurrentItem();
    if (!item || UpperCase(item->Code) != UpperCase(Trim(code))) return;
    item->Content = content;
    item->ExtValue = extValue;
    item->Save(2);
}

void TInfoMan::WriteExtValue(const std::string& code, const std::string& extValue) {
    if (!TableAttached()) return;
    OpenTable();
    TBaseInfo* item = nullptr;
    if (LocateCode(code, -1)) {
        item = CurrentItem();
    } else {
        item = dynamic_cast<TBaseInfo*>(Table->NewObject(""));
        if (item) item->Code = code;
    }
    // Null when the row found has no object or the new one is not an item; nothing is written
    // then.
    if (!item) return;
    item->ExtValue = extValue;
    item->Save(0);
}

TExtraValue* TInfoMan::FindExtraValue(const std::string& key, bool fromProjectGroup, bool create) {
    if (Trim(key).empty() || !Owner) return nullptr;
    TIoModule* module = fromProjectGroup ? ProjectGroupModule() : UnitProjectModule();
    if (!module) return nullptr;
    TIoTable* table = module->GetIoTable(TTableClass::ExtraValue);
    if (!table) return nullptr;
    if (!table->IsOpen()) table->Open();
    TIoObject* record = table->FindObject(key);
    // A record created here is not saved; that is left to the caller. With create false a missing
    // key gives null, so a mere query adds no row.
    if (!record && create) record = table->NewObject(key);
    return dynamic_cast<TExtraValue*>(record);
}

void TInfoMan::NotifyInfoChanged(const std::string& code, const std::string& previous,
                                 const std::string& current) {
    if (Owner && Owner->OnInfoChanged) Owner->OnInfoChanged(Owner, code, previous, current);
}

void TInfoMan::NotifyBudgetChanged() {
    // The listener hangs on the budget tree's manager, so without that manager a change of any
    // item goes unannounced here.
    if (BudgetTreeMan && BudgetTreeMan->OnChanged) BudgetTreeMan->OnChanged(this);
}
