/*
 * Records a user action by photographing the affected tables when the outermost step begins and
 * comparing them with the live records when it ends. The differences become one recorded step, and
 * Done marks the boundary between steps in effect and steps that can be redone. Undo and redo both
 * go through Apply, which reads the entries in opposite directions. Within a step, records are
 * matched by address; across steps they are found by key, because a restored record is a new
 * object.
 */
#include "records/EditJournal.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "host/IoModule.h"
#include "host/IoObject.h"
#include "host/IoTable.h"

namespace {

// An integer key is turned into decimal text, so the number 42 and the text "42" give the same
// key. An empty image or a first field of another type gives an empty key.
std::string KeyOf(const TEditJournal::TImage& image) {
    if (image.empty()) return {};
    if (const auto* text = std::get_if<std::string>(&image.front())) return *text;
    if (const auto* number = std::get_if<int64_t>(&image.front())) return std::to_string(*number);
    return {};
}

// The walk moves the table's cursor; callers locate before they read, but a cursor left
// where it was costs nothing.
template <typename Visit>
void WalkTable(TIoTable& table, Visit visit) {
    TIoObject* current = table.GetCurObject();
    table.MoveFirst();
    while (!table.Eof()) {
        if (TIoObject* record = table.GetCurObject()) visit(record);
        table.MoveNext();
    }
    // Without a current record beforehand there is nothing to return to, and the cursor stays at
    // the end.
    if (!current) return;
    table.MoveFirst();
    while (!table.Eof() && table.GetCurObject() != current) table.MoveNext();
}

TEditJournal::TImage RecordImage(const TIoObject& record) {
    TEditJournal::TImage image;
    const size_t count = record.Fields().size();
    image.reserve(count);
    for (size_t i = 0; i < count; ++i) image.push_back(record.GetField(i));
    return image;
}

void SetImage(TIoObject& record, const TEditJournal::TImage& image) {
    // The shorter of image and record sets the limit, so neither is indexed past its end.
    const size_t count = std::min(image.size(), record.Fields().size());
    for (size_t i = 0; i < count; ++i) record.SetField(i, image[i]);
}

// The records of the tables by key; several records may share one.
class TKeyIndex {
public:
    // Builds the table's index on first use. Among records sharing a key, the one whose fields all
    // equal the image wins; otherwise the first under that key is taken, and null means the key is
    // absent.
    TIoObject* Find(TIoTable* table, const std::string& key, const TEditJournal::TImage& image) {
        auto& byKey = Tables[table];
        if (!Built[table]) {
            WalkTable(*table, [&](TIoObject* record) {
                byKey[KeyOf(RecordImage(*record))].push_back(record);
            });
            Built[table] = true;
        }
        auto it = byKey.find(key);
        if (it == byKey.end() || it->second.empty()) return nullptr;
        for (TIoObject* record : it->second)
            if (RecordImage(*record) == image) return record;
        return it->second.front();
    }
    void Forget(TIoTable* table, const std::string& key, TIoObject* record) {
        auto& list = Tables[table][key];
        list.erase(std::remove(list.begin(), list.end(), record), list.end());
    }
    void Add(TIoTable* table, const std::string& key, TIoObject* record) {
        // Before the index is built there is nothing to update: the later walk finds the new
        // record itself, and adding it here too would list it twice.
        if (Built[table]) Tables[table][key].push_back(record);
    }

private:
    std::map<TIoTable*, std::map<std::string, std::vector<TIoObject*>>> Tables;
    std::map<TIoTable*, bool> Built;
};

}  // namespace

TEditJournal::TStep::TStep(TEditJournal* journal, std::string label, std::vector<TIoTable*> tables)
    : Journal(journal) {
    if (Journal) Journal->Begin(label, tables);
}

TEditJournal::TStep::~TStep() {
    if (Journal) Journal->End();
}

void TEditJournal::Watch(TIoTable* table) {
    if (table && std::find(Watched.begin(), Watched.end(), table) == Watched.end())
        Watched.push_back(table);
}

void TEditJournal::Reset() {
    Clear();
    Watched.clear();
}

// Watched survives, unlike in Reset. With Depth back at 0, the End of a step that is still open
// does nothing.
void TEditJournal::Clear() {
    Steps.clear();
    Done = 0;
    Depth = 0;
    OpenImages.clear();
}

TEditJournal::TTableImage TEditJournal::Capture(TIoTable* table) {
    TTableImage result{table, {}};
    WalkTable(*table, [&](TIoObject* record) {
        result.Records.emplace_back(record, RecordImage(*record));
    });
    return result;
}

void TEditJournal::Begin(const std::string& label, const std::vector<TIoTable*>& tables) {
    // Nested calls only count, so their label and tables are ignored; the outermost step has to
    // name the tables that its inner steps change.
    if (Depth++ > 0) return;
    OpenLabel = label;
    OpenImages.clear();
    std::vector<TIoTable*> all = Watched;
    // A table listed twice would be captured twice, and End would then record each of its changes
    // twice.
    for (TIoTable* table : tables)
        if (table && std::find(all.begin(), all.end(), table) == all.end()) all.push_back(table);
    for (TIoTable* table : all) OpenImages.push_back(Capture(table));
}

// Corrects the captured image of a record that was already changed when Begin ran. With no earlier
// copy the record is taken out of the capture, so End sees it as added.
void TEditJournal::SetBefore(const TIoObject& record, const TIoObject* before) {
    if (Depth == 0) return;
    for (TTableImage& table : OpenImages) {
        if (table.Table != record.Owner()) continue;
        auto& records = table.Records;
        const auto it = std::find_if(records.begin(), records.end(),
                                     [&](const auto& entry) { return entry.first == &record; });
        if (it == records.end()) return;
        if (before)
            it->second = RecordImage(*before);
        else
            records.erase(it);
        return;
    }
}

void TEditJournal::End() {
    if (Depth == 0 || --Depth > 0) return;
    TRecordedStep step{OpenLabel, {}};
    for (const TTableImage& before : OpenImages) {
        // Starts with every captured record. The walk strikes out those still in the table, so
        // what is left at the end was removed.
        std::map<TIoObject*, const TImage*> old;
        for (const auto& [record, image] : before.Records) old[record] = &image;
        // Changed and added records in table order, then the removed ones.
        WalkTable(*before.Table, [&](TIoObject* record) {
            TImage now = RecordImage(*record);
            auto it = old.find(record);
            if (it == old.end()) {
                // Braced initialisers are evaluated left to right, so the key is read before the
                // image is moved away.
                step.Entries.push_back({before.Table, KeyOf(now), {}, std::move(now)});
                return;
            }
            if (*it->second != now)
                step.Entries.push_back({before.Table, KeyOf(now), *it->second, std::move(now)});
            old.erase(it);
        });
        // Goes through the captured list, not the map, because the map is ordered by address and
        // would lose the table order.
        for (const auto& [record, image] : before.Records)
            if (old.count(record)) step.Entries.push_back({before.Table, KeyOf(image), image, {}});
    }
    OpenImages.clear();
    if (step.Entries.empty()) return;
    // Cuts off the undone steps. With five steps and two undone, Done is 3, so the last two go and
    // the new step becomes the fourth.
    Steps.resize(Done);
    Steps.push_back(std::move(step));
    Done = Steps.size();
}

std::string TEditJournal::UndoLabel() const {
    return CanUndo() ? Steps[Done - 1].Label : std::string();
}

std::string TEditJournal::RedoLabel() const {
    return CanRedo() ? Steps[Done].Label : std::string();
}

// Refused while a step is open. Done moves only after Apply returns, so an exception leaves the
// position in the history unchanged. Results are appended to restored, which is not cleared first.
bool TEditJournal::Undo(std::vector<TRestored>& restored) {
    if (!CanUndo() || InStep()) return false;
    Apply(Steps[Done - 1], true, restored);
    --Done;
    return true;
}

bool TEditJournal::Redo(std::vector<TRestored>& restored) {
    if (!CanRedo() || InStep()) return false;
    Apply(Steps[Done], false, restored);
    ++Done;
    return true;
}

void TEditJournal::Apply(const TRecordedStep& step, bool undo, std::vector<TRestored>& restored) {
    // One transaction per document: a failure half-way leaves the records as they were.
    std::vector<std::unique_ptr<TIoTransaction>> transactions;
    std::vector<TIoModule*> modules;
    for (const TEntry& entry : step.Entries) {
        TIoModule* module = entry.Table->Module();
        // A document already in a transaction keeps it, and its commit stays with whoever opened
        // it. Several tables of one document share a single transaction.
        if (!module || module->InTransaction() ||
            std::find(modules.begin(), modules.end(), module) != modules.end())
            continue;
        modules.push_back(module);
        transactions.push_back(std::make_unique<TIoTransaction>(module));
    }

    TKeyIndex index;
    auto apply = [&](const TEntry& entry) {
        const TImage& from = undo ? entry.After : entry.Before;
        const TImage& to = undo ? entry.Before : entry.After;
        TIoTable* table = entry.Table;
        // Nothing on the side being left means the record has to be created: undo of a removal, or
        // redo of an addition.
        if (from.empty()) {
            auto record = table->CreateRecord();
            SetImage(*record, to);
            TIoObject* copy = table->InsertCopy(*record, 0);
            if (copy) index.Add(table, entry.Key, copy);
            restored.push_back({copy, {}});
            return;
        }
        TIoObject* record = index.Find(table, entry.Key, from);
        // A record that can no longer be found is skipped and leaves no entry in restored.
        if (!record) return;
        if (to.empty()) {
            // Taken out of the index first, so that a later entry with the same key cannot be
            // given a deleted record.
            index.Forget(table, entry.Key, record);
            table->DeleteObject(record, 0);
            restored.push_back({nullptr, from});
            return;
        }
        SetImage(*record, to);
        record->Save(2);
        restored.push_back({record, from});
    };
    if (undo) {
        // Undo reverses the order of recording, so the last entry is taken back first.
        for (auto it = step.Entries.rbegin(); it != step.Entries.rend(); ++it) apply(*it);
    } else {
        for (const TEntry& entry : step.Entries) apply(entry);
    }
    // Reached only when every entry went through; an exception before this destroys the
    // transactions uncommitted.
    for (auto& transaction : transactions) transaction->Commit();
}
