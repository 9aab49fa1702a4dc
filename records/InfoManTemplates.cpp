#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "host/ChangeLog.h"
#include "host/HostError.h"
#include "host/IniFile.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "host/Utils.h"
#include "intf/IntfBaseInfo.h"
#include "intf/Registry.h"
#include "records/InfoMan.h"
#include "records/TemplateFile.h"
#include "shared/AppFuncs.h"

namespace {

const char* const kDocumentFlagKey = "7E3AE9AA981B4B61";
const int32_t kFilingGroup = 8;
const int32_t kAttrGroup = 2;

}  // namespace

// Values kept while one group is replaced: key (compared in upper case) -> content and
// filing id, each key entered by its first occurrence.
class TInfoMan::SavedValues {
public:
    void Enter(const std::string& key, const std::string& content, const std::string& recordId) {
        Values.try_emplace(UpperCase(key), SavedValue{content, recordId});
    }
    const SavedValue* Find(const std::string& key) const {
        auto it = Values.find(UpperCase(key));
        return it == Values.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<std::string, SavedValue> Values;
};

std::string TInfoMan::FindTypeTemplate(const std::string& projectType) {
    const std::string iniPath = ParsePath("$AppDir\\Conf\\GlobalOption.Ini");
    if (!FileExists(iniPath)) return {};
    const std::string key = GroupMode ? "项目" + projectType : projectType;
    TIniFile ini(iniPath);
    const std::string value = ini.ReadString("基本信息模板", key, "");
    const std::string path = ParsePath("$AppDir\\" + value);
    // An empty value names the folder itself, which is no template.
    if (value.empty() || !FileExists(path)) return {};
    return path;
}

bool TInfoMan::LoadTemplateFile(const std::string& path) {
    if (!FileExists(path) || GetFileSize(path) <= 0) return false;
    TMemoryStream stream;
    // A file that cannot be read is no template: the list stays as it is.
    if (!stream.LoadFromFile(path)) return false;
    TemplateList.clear();
    if (stream.Size() > 0) {
        stream.SetPosition(0);
        ReadTemplateRecords(stream, TemplateList);
    }
    return true;
}

bool TInfoMan::SaveTemplateFile(const std::string& path) {
    if (!Table || Table->GetRecordCount() == 0) return false;
    std::vector<TBaseInfo*> collected;
    if (Table->Locate("CODE", TFieldValue{std::string("BZXX")})) {
        if (TBaseInfo* description = CurrentItem()) collected.push_back(description);
    }
    for (InfoTreeManIntf* tree :
         {BudgetTreeMan.get(), AttrTreeMan.get(), CalcTreeMan.get(), FilingTreeMan.get()}) {
        if (tree) tree->CollectRecords(collected);
    }
    TMemoryStream stream;
    WriteTemplateRecords(stream, std::vector<const TBaseInfo*>(collected.begin(), collected.end()));
    stream.SetPosition(0);
    // A file that could not be written is no success.
    return stream.SaveToFile(path);
}

void TInfoMan::ApplyTemplateList(bool whole, int32_t group) {
    if (!TableAttached()) return;
    OpenTable();
    // A document read just now that the whole application would leave as it is gets no
    // write, and so needs no transaction to keep another program's change from being
    // overwritten: the application is done as of the read.
    const bool justRead = JustReadChanges && *JustReadChanges == Table->ChangeCount();
    JustReadChanges.reset();
    KeptPlan.reset();
    if (whole && justRead && WholeLeavesAsIs()) {
        if (!GroupMode && Owner && Owner->DocRegistry) Owner->DocRegistry->SetDocumentFlag(0);
        return;
    }
    TIoModule* module = Table->Module();
    TChangeOriginScope origin(module, ChangeOrigin::Template);
    // All or nothing: an error half-way must not leave the document without its values.
    const bool ownTransaction = module && !module->InTransaction();
    // A row that another user changed between the read and the write refuses the write and
    // nothing is overwritten; the whole application is then done again, a few times, on what
    // the document holds by then. A transaction of the caller's is the caller's to repeat.
    constexpr int kTries = 3;
    std::optional<int> documentFlag;  // whole application of a unit project only
    for (int attempt = 1;; ++attempt) {
        if (ownTransaction) module->StartTransaction();
        documentFlag.reset();
        try {
            // What the application reads, it reads under the transaction's lock: another
            // program's change committed since the table was read is not overwritten.
            if (ownTransaction) Table->ReloadIfWritten();
            if (whole) {
                ApplyWhole();
                if (!GroupMode) documentFlag = ConsumeDocumentFlag();
            } else {
                SavedValues saved;
                RemoveOldItems(group, saved);
                InsertTemplateItems(group);
                RestoreValues(saved);
            }
            if (ownTransaction) module->Commit();
            break;
        } catch (const EDocumentConflict&) {
            if (ownTransaction) module->Rollback();
            if (!ownTransaction || attempt == kTries) throw;
        } catch (...) {
            if (ownTransaction) module->Rollback();
            throw;
        }
    }
    // Told to the host only once the change is stored.
    if (documentFlag && Owner && Owner->DocRegistry)
        Owner->DocRegistry->SetDocumentFlag(*documentFlag);
}

void TInfoMan::ApplyWhole() {
    if (Table->GetRecordCount() > 0) {
        Merge();
        return;
    }
    for (const auto& record : TemplateList) {
        if (record->Code == "GUID") record->Content.clear();
        Table->InsertCopy(*record, 0);
    }
}

// The extra value that carries the document flag is read once and reset to "0".
int TInfoMan::ConsumeDocumentFlag() {
    TExtraValue* extra = FindExtraValue(kDocumentFlagKey, false, false);
    if (!extra) return 0;
    const int flag = StrToIntDef(extra->Value, 0);
    if (extra->Value != "0") {
        extra->Value = "0";
        extra->Save(2);
    }
    return flag;
}

namespace {

// What a step of the merge carries into a row: the values of a later item with its code.
struct CarriedValues {
    std::string Content;
    std::string ExtValue;
    std::optional<std::vector<uint8_t>> Blob;  // only for the compile description
};

// Every field but those the merge carries over from one item to another.
bool SameShape(const TBaseInfo& a, const TBaseInfo& b) {
    return a.ID == b.ID && a.PARENTID == b.PARENTID && a.SEQ == b.SEQ && a.Code == b.Code &&
           a.GroupNo == b.GroupNo && a.Name == b.Name && a.Kind == b.Kind && a.Unit == b.Unit &&
           a.RECORDID == b.RECORDID && a.Flag == b.Flag;
}

// A row of the merge's result. It reads its source (an item or a template record) and what
// the steps carried into it; nothing of the source is copied.
struct MergeRow {
    TBaseInfo* Item;  // an item of the table: a characteristic or an item that stays
    const TBaseInfo* Source;
    std::unique_ptr<CarriedValues> Carried;

    const std::string& Content() const { return Carried ? Carried->Content : Source->Content; }
    const std::string& ExtValue() const { return Carried ? Carried->ExtValue : Source->ExtValue; }
    const std::vector<uint8_t>& Blob() const {
        return Carried && Carried->Blob ? *Carried->Blob : Source->Blob.Bytes();
    }
    void Carry(const TBaseInfo& from, bool blob) {
        if (!Carried)
            Carried = std::make_unique<CarriedValues>(CarriedValues{{}, {}, std::nullopt});
        Carried->Content = from.Content;
        Carried->ExtValue = from.ExtValue;
        if (blob) Carried->Blob = from.Blob.Bytes();
    }
    void ApplyTo(TBaseInfo& target) const {
        if (!Carried) return;
        target.Content = Carried->Content;
        target.ExtValue = Carried->ExtValue;
        if (Carried->Blob) target.Blob.SetBytes(*Carried->Blob);
    }
    // Whether the item already holds what this row would store.
    bool SameAs(const TBaseInfo& item) const {
        if (Source != &item && !SameShape(*Source, item)) return false;
        if (Source == &item && !Carried) return true;
        return Content() == item.Content && ExtValue() == item.ExtValue &&
               Blob() == item.Blob.Bytes();
    }
};

// The first row of the merge's result with a key (an ID or a code), for look-ups while the
// result grows. Rows are entered in their order when the next look-up comes, so that a key
// keeps its first row. An open-addressing table of (hash, row) slots that reads the keys from
// the rows: a look-up touches a slot or two and, on a matching hash, one row.
class FirstRowIndex {
public:
    using KeyOf = std::string_view (*)(const MergeRow&);
    FirstRowIndex(const std::vector<MergeRow>& rows, KeyOf key) : Rows(rows), Key(key) {}

    const MergeRow* Find(std::string_view key) {
        for (; Entered < Rows.size(); ++Entered) Enter(Entered);
        if (Slots.empty()) return nullptr;
        const uint32_t hash = HashOf(key);
        for (size_t at = hash & Mask();; at = (at + 1) & Mask()) {
            const Slot& slot = Slots[at];
            if (slot.Row == kEmpty) return nullptr;
            if (slot.Hash == hash && Key(Rows[slot.Row]) == key) return &Rows[slot.Row];
        }
    }

private:
    // Eight bytes a slot: a million rows' two indexes stay small. A hash that two keys
    // share only costs a comparison of the keys.
    struct Slot {
        uint32_t Hash;
        uint32_t Row;
    };
    static constexpr uint32_t kEmpty = static_cast<uint32_t>(-1);
    static uint32_t HashOf(std::string_view key) {
        const size_t hash = std::hash<std::string_view>{}(key);
        return static_cast<uint32_t>(hash ^ (hash >> 32));
    }

    size_t Mask() const { return Slots.size() - 1; }
    void Enter(size_t row) {
        if ((Count + 1) * 2 > Slots.size()) Grow(std::max<size_t>(Rows.size(), Count + 1));
        const std::string_view key = Key(Rows[row]);
        const uint32_t hash = HashOf(key);
        size_t at = hash & Mask();
        for (; Slots[at].Row != kEmpty; at = (at + 1) & Mask())
            if (Slots[at].Hash == hash && Key(Rows[Slots[at].Row]) == key) return;
        Slots[at] = {hash, static_cast<uint32_t>(row)};
        ++Count;
    }
    void Grow(size_t rows) {
        size_t capacity = 16;
        while (capacity < rows * 2) capacity *= 2;
        std::vector<Slot> old(capacity, Slot{0, kEmpty});
        old.swap(Slots);
        for (const Slot& slot : old) {
            if (slot.Row == kEmpty) continue;
            size_t at = slot.Hash & Mask();
            while (Slots[at].Row != kEmpty) at = (at + 1) & Mask();
            Slots[at] = slot;
        }
    }

    const std::vector<MergeRow>& Rows;
    KeyOf Key;
    std::vector<Slot> Slots;
    size_t Count = 0;
    size_t Entered = 0;
};

}  // namespace

// The merge's result, computed with the look-ups the steps make before anything is stored,
// so that a document it would leave as it is is not written at all.
struct TInfoMan::MergePlan {
    std::vector<TBaseInfo*> Merged;  // items carried into another row: they leave the table
    std::vector<MergeRow> Result;    // the table after "GroupNo <> 2" is removed, then as it grows
    bool Same = false;               // the table holds the result already
};

TInfoMan::MergePlan TInfoMan::PlanMerge() {
    MergePlan plan;
    std::vector<TBaseInfo*> current;
    current.reserve(static_cast<size_t>(std::max(0, Table->GetRecordCount())));
    for (Table->MoveFirst(); !Table->Eof(); Table->MoveNext())
        if (TBaseInfo* item = CurrentItem()) current.push_back(item);

    bool hasAttributes = false;
    std::vector<TBaseInfo*> others;  // the items that "GroupNo <> 2" removes
    std::vector<MergeRow>& result = plan.Result;
    result.reserve(current.size() + TemplateList.size());
    others.reserve(current.size());
    for (TBaseInfo* item : current) {
        if (item->GroupNo == kAttrGroup) {
            hasAttributes = true;
            result.push_back({item, item, nullptr});
        } else {
            others.push_back(item);
        }
    }
    // The first row of the result with an ID, a code, or a code and name: the look-ups of the
    // steps, kept as indexes so that the merge stays linear in the number of items. The keys
    // view the sources' texts, which no step changes.
    FirstRowIndex byId(result,
                       [](const MergeRow& row) { return std::string_view(row.Source->ID); });
    FirstRowIndex byCode(result,
                         [](const MergeRow& row) { return std::string_view(row.Source->Code); });
    // Only the template's records are looked up by code and name, before the items follow.
    std::map<std::pair<std::string_view, std::string_view>, size_t> byCodeName;
    size_t namesEntered = 0;
    const auto foundByCodeName = [&](const TBaseInfo& record) {
        for (; namesEntered < result.size(); ++namesEntered) {
            const TBaseInfo& row = *result[namesEntered].Source;
            byCodeName.emplace(
                std::make_pair(std::string_view(row.Code), std::string_view(row.Name)),
                namesEntered);
        }
        return byCodeName.count(std::make_pair(std::string_view(record.Code),
                                               std::string_view(record.Name))) > 0;
    };

    for (const auto& record : TemplateList) {
        if (record->GroupNo == kAttrGroup && hasAttributes) continue;
        if (byId.Find(record->ID)) continue;
        if (foundByCodeName(*record)) continue;
        result.push_back({nullptr, record.get(), nullptr});
    }

    for (TBaseInfo* other : others) {
        // A row without a code (a heading, or a row added in a tree) is the same row only by
        // its ID: by the blank code it would land on whichever item has none, and be lost.
        auto* same = const_cast<MergeRow*>(
            Trim(other->Code).empty() ? (other->ID.empty() ? nullptr : byId.Find(other->ID))
                                      : byCode.Find(other->Code));
        if (same) {
            plan.Merged.push_back(other);
            const bool blob = other->Code == "BZXX";
            if (same->Content() == other->Content && same->ExtValue() == other->ExtValue &&
                (!blob || same->Blob() == other->Blob.Bytes()))
                continue;
            same->Carry(*other, blob);
        } else {
            result.push_back({other, other, nullptr});
        }
    }

    plan.Same =
        result.size() == current.size() &&
        std::equal(current.begin(), current.end(), result.begin(),
                   [](const TBaseInfo* item, const MergeRow& row) { return row.SameAs(*item); });
    return plan;
}

void TInfoMan::Merge() {
    const std::shared_ptr<MergePlan> kept = std::move(KeptPlan);
    const MergePlan plan =
        kept && KeptPlanChanges == Table->ChangeCount() ? std::move(*kept) : PlanMerge();
    if (plan.Same) return;
    // Stored in the order the steps leave: the characteristics, the template's records added,
    // then the items that stay, as the same objects, in their order.
    for (TBaseInfo* item : plan.Merged) Table->DeleteObject(item, 2);
    std::vector<TIoObject*> first;       // the characteristics and the template's records
    std::vector<TIoObject*> attributes;  // the characteristics among them
    std::vector<TIoObject*> moving;      // the items that stay
    std::vector<TIoObject*> carried;     // those of them that took another item's values
    for (const MergeRow& row : plan.Result) {
        if (!row.Item) {
            if (!row.Carried) {
                first.push_back(Table->InsertCopy(*row.Source, 0));
                continue;
            }
            TBaseInfo copy(nullptr, osDetached);
            copy.Assign(*row.Source);
            row.ApplyTo(copy);
            first.push_back(Table->InsertCopy(copy, 0));
        } else {
            row.ApplyTo(*row.Item);
            if (row.Item->GroupNo == kAttrGroup) {
                first.push_back(row.Item);
                attributes.push_back(row.Item);
            } else {
                moving.push_back(row.Item);
                if (row.Carried) carried.push_back(row.Item);
            }
        }
    }
    // The fewer rows take new keys: the first ones go before the items that stay, which keep
    // theirs, or the items that stay go behind them (also where the store cannot do the first).
    if (first.size() < moving.size() && Table->StoreAtFront(first)) {
        // The rows moved are written as saves would write them, with what the
        // characteristics took. The items that stay hold what the table read inside this
        // transaction, except the values some of them took from a later item of their code.
        for (TIoObject* item : carried) item->Save(2);
        return;
    }
    for (TIoObject* item : attributes) item->Save(2);
    Table->StoreAtEnd(moving);
}

bool TInfoMan::WholeLeavesAsIs() {
    if (Table->GetRecordCount() > 0) {
        auto plan = std::make_shared<MergePlan>(PlanMerge());
        if (!plan->Same) {
            KeptPlan = std::move(plan);
            KeptPlanChanges = Table->ChangeCount();
            return false;
        }
    } else if (!TemplateList.empty()) {
        return false;
    }
    if (GroupMode) return true;
    const TExtraValue* extra = FindExtraValue(kDocumentFlagKey, false, false);
    return !extra || extra->Value == "0";
}

void TInfoMan::RemoveOldItems(int32_t group, SavedValues& saved) {
    try {
        std::vector<TBaseInfo*> removed;
        Table->MoveFirst();
        while (!Table->Eof()) {
            TBaseInfo* item = CurrentItem();
            if (item && group == kFilingGroup) {
                const std::string recordId = Trim(item->RECORDID);
                if (!recordId.empty()) {
                    saved.Enter(item->Code + "-" + recordId, item->Content, item->RECORDID);
                    removed.push_back(item);
                }
            } else if (item && item->GroupNo == group) {
                saved.Enter(item->Code + "-" + std::to_string(group), item->Content,
                            item->RECORDID);
                removed.push_back(item);
            }
            Table->MoveNext();
        }
        for (TBaseInfo* item : removed) {
            if (group != kFilingGroup || item->GroupNo == 0) {
                Table->DeleteObject(item, 2);
            } else {
                // An item of a group tree only leaves the filing information; when the
                // database refuses, the item keeps showing what the document holds.
                const std::string recordId = item->RECORDID;
                item->RECORDID.clear();
                try {
                    item->Save(2);
                } catch (...) {
                    item->RECORDID = recordId;
                    throw;
                }
            }
        }
    } catch (const EDocumentConflict&) {
        // Another user's change: the whole application is done again on what is stored.
        throw;
    } catch (const EDocumentBusy&) {
        // A store that takes nothing more of the transaction: going on would only fail, or
        // leave the old items beside the new ones.
        throw;
    } catch (const EStoreReadOnly&) {
        throw;
    } catch (...) {
        if (Factories.ShowMessage) Factories.ShowMessage("_DelOldData");
    }
}

void TInfoMan::InsertTemplateItems(int32_t group) {
    std::vector<TBaseInfo*> records;
    for (const auto& record : TemplateList) {
        const bool take =
            group == kFilingGroup ? !Trim(record->RECORDID).empty() : record->GroupNo == group;
        if (take) records.push_back(record.get());
    }

    // A template id taken already gets a fresh one; its children in the template follow.
    for (TBaseInfo* record : records) {
        if (group == kFilingGroup && record->GroupNo != 0) continue;
        if (!Table->Locate("ID", TFieldValue{record->ID})) continue;
        TBaseInfo* existing = CurrentItem();
        if (!existing || existing->ID != record->ID) continue;
        const std::string oldId = record->ID;
        const std::string newId = GenLiteGUID();
        for (TBaseInfo* child : records) {
            if (child->PARENTID == oldId) child->PARENTID = newId;
        }
        record->ID = newId;
    }

    if (group != kFilingGroup) {
        for (TBaseInfo* record : records) Table->InsertCopy(*record, 0);
        return;
    }
    for (TBaseInfo* record : records) {
        if (record->GroupNo == 0) {
            Table->InsertCopy(*record, 0);
            continue;
        }
        if (!Trim(record->Code).empty() &&
            Table->Locate("CODE;GROUPNO",
                          {TFieldValue{record->Code}, TFieldValue{int64_t{record->GroupNo}}})) {
            if (TBaseInfo* item = CurrentItem()) {
                item->RECORDID = record->RECORDID;
                item->Save(2);
                continue;
            }
        }
        // The document gains a filing item of its own.
        auto* item = dynamic_cast<TBaseInfo*>(Table->NewObject(""));
        if (!item) continue;
        item->Code = record->Code;
        item->Name = record->Name;
        item->Content = record->Content;
        item->Kind = record->Kind;
        item->ExtValue = record->ExtValue;
        item->Unit = record->Unit;
        item->RECORDID = record->RECORDID;
        item->GroupNo = 0;
        item->Save(2);
    }
}

void TInfoMan::RestoreValues(const SavedValues& saved) {
    Table->MoveFirst();
    while (!Table->Eof()) {
        if (TBaseInfo* item = CurrentItem()) {
            const std::string recordId = Trim(item->RECORDID);
            const std::string key = !recordId.empty() && item->GroupNo == 0
                                        ? item->Code + "-" + recordId
                                        : item->Code + "-" + std::to_string(item->GroupNo);
            if (const SavedValue* value = saved.Find(key)) {
                item->Content = value->Content;
                item->RECORDID = value->RecordId;
                item->Save(2);
            }
        }
        Table->MoveNext();
    }
}

void TInfoMan::ApplyTypeTemplate(const std::string& projectType) {
    if (!AttrTreeMan || Trim(projectType).empty()) return;
    const std::string path = FindTypeTemplate(projectType);
    if (!Trim(path).empty() && LoadTemplateFile(path)) ApplyTemplateList(false, kAttrGroup);
}
