#include "host/IoTable.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "host/HostError.h"
#include "host/IoModule.h"
#include "host/ProjectObjects.h"
#include "host/Utils.h"
#include "host/detail/FieldValue.h"
#include "host/detail/Store.h"
#include "host/detail/TableImpl.h"

namespace {

bool ParseStrict(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

// Equality as the database decides it for a bound value against a column of that type.
bool Matches(const TFieldValue& field, TFieldType type, const TFieldValue& wanted) {
    if (std::holds_alternative<std::monostate>(wanted)) return false;
    switch (type) {
        case TFieldType::Text:
        case TFieldType::Blob:
            return FieldToText(field) == FieldToText(wanted);
        case TFieldType::Integer:
        case TFieldType::Float: {
            double have = FieldToFloat(field);
            if (auto* t = std::get_if<std::string>(&wanted)) {
                double number = 0;
                return ParseStrict(*t, number) && number == have;
            }
            return FieldToFloat(wanted) == have;
        }
    }
    return false;
}

std::string TrimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// A hash of a value converted to its field's type, equal for values that compare equal.
// Numbers map one to one; texts go through the standard 64-bit string hash.
uint64_t HashOfText(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

// The finaliser of splitmix64: a bijection, so distinct numbers never collide.
uint64_t HashOfBits(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

uint64_t HashOfNumber(double number) {
    return HashOfBits(number == 0 ? 0 : std::bit_cast<uint64_t>(number));  // -0 equals 0
}

uint64_t HashOf(const TFieldValue& value) {
    if (auto* text = std::get_if<std::string>(&value)) return HashOfText(*text);
    if (auto* integer = std::get_if<int64_t>(&value))
        return HashOfBits(static_cast<uint64_t>(*integer));
    if (auto* number = std::get_if<double>(&value)) return HashOfNumber(*number);
    return HashOfBits(0);
}

// The hash of a record's field as its column stores it; no conversion for a value that
// already has the column's type, which is what records hold.
uint64_t HashOfValue(const TFieldValue& value, TFieldType type) {
    const bool same = type == TFieldType::Integer ? std::holds_alternative<int64_t>(value)
                      : type == TFieldType::Float ? std::holds_alternative<double>(value)
                                                  : std::holds_alternative<std::string>(value);
    return HashOf(same ? value : hostdetail::FieldAs(value, type));
}

uint64_t HashOfField(const TIoObject& object, size_t index, TFieldType type) {
    // In place where the record holds the column's type, as HashOfValue hashes it.
    const TFieldView view = object.ViewField(index);
    if (auto* text = std::get_if<std::string_view>(&view);
        text && (type == TFieldType::Text || type == TFieldType::Blob))
        return HashOfText(*text);
    if (auto* integer = std::get_if<int64_t>(&view); integer && type == TFieldType::Integer)
        return HashOfBits(static_cast<uint64_t>(*integer));
    if (auto* number = std::get_if<double>(&view); number && type == TFieldType::Float)
        return HashOfNumber(*number);
    return HashOfValue(object.GetField(index), type);
}

void PackValue(std::string& out, const TFieldValue& value) {
    out.push_back(static_cast<char>(value.index()));
    const auto append = [&out](const void* bytes, size_t size) {
        out.append(static_cast<const char*>(bytes), size);
    };
    if (auto* integer = std::get_if<int64_t>(&value)) append(integer, sizeof *integer);
    if (auto* number = std::get_if<double>(&value)) append(number, sizeof *number);
    if (auto* text = std::get_if<std::string>(&value)) {
        const uint64_t size = text->size();
        append(&size, sizeof size);
        out += *text;
    }
}

TFieldValue UnpackValue(const std::string& in, size_t& at) {
    const auto take = [&](void* bytes, size_t size) {
        std::memcpy(bytes, in.data() + at, size);
        at += size;
    };
    switch (in[at++]) {
        case 1: {
            int64_t integer = 0;
            take(&integer, sizeof integer);
            return integer;
        }
        case 2: {
            double number = 0;
            take(&number, sizeof number);
            return number;
        }
        case 3: {
            uint64_t size = 0;
            take(&size, sizeof size);
            std::string text = in.substr(at, size);
            at += size;
            return text;
        }
    }
    return {};
}

}  // namespace

// ---- Impl ----

TIoTable::Impl::Impl(TIoTable* self, TTableClass tableClass)
    : Self(self), Schema(hostdb::SchemaOf(tableClass)) {}

bool TIoTable::Impl::EnsureOpen() {
    return Opened || Self->Open();
}

void TIoTable::Impl::Load() {
    Reload();
    Cursor = 0;
}

void TIoTable::Impl::Remember(TIoObject& object) const {
    const auto& fields = *Schema.Fields;
    uint64_t* hashes = Impl::StoredHashes(object).reset(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) hashes[i] = HashOfField(object, i, fields[i].Type);
}

bool TIoTable::Impl::UnwrittenSinceRead() {
    return ReadMark.Known() && Changes == ReadChanges && Self->Connection &&
           Self->Connection->Mark() == ReadMark;
}

bool TIoTable::Impl::SameAsRead() {
    if (!UnwrittenSinceRead()) return false;
    // A record changed in memory and not stored would get the stored values back.
    const auto& fields = *Schema.Fields;
    for (size_t k = 0; k < Stored; ++k) {
        const TIoObject& object = *Objects[k];
        const TFieldHashes& stored = Impl::StoredHashes(object);
        if (stored.empty()) return false;
        const uint64_t* hashes = stored.data();
        for (size_t i = 0; i < fields.size(); ++i)
            if (hashes[i] != HashOfField(object, i, fields[i].Type)) return false;
    }
    return true;
}

bool TIoTable::Impl::HoldsStored(const TIoObject& object, uint64_t& fingerprint) const {
    const TFieldHashes& stored = Impl::StoredHashes(object);
    if (stored.empty()) return false;
    const auto& fields = *Schema.Fields;
    uint64_t combined = fields.size();
    for (size_t i = 0; i < fields.size(); ++i) {
        const uint64_t hash = HashOfField(object, i, fields[i].Type);
        if (hash != stored.data()[i]) return false;
        combined = std::rotl(combined, 23) * 0x9e3779b97f4a7c15ULL + hash;
    }
    fingerprint = combined;
    return true;
}

void TIoTable::Impl::ReadBack(const std::vector<TIoObject*>& records) {
    std::unordered_map<int64_t, TIoObject*> byRow;
    byRow.reserve(records.size());
    for (TIoObject* object : records) byRow.emplace(object->RowId(), object);
    Self->Connection->LoadRows(Schema, [&](int64_t key, std::vector<TFieldValue>& values) {
        auto found = byRow.find(key);
        if (found == byRow.end()) return;
        TakeRow(*found->second, values);
        byRow.erase(found);
    });
    // A row gone meanwhile (another program removed it before the transaction): the record
    // keeps its last values and counts as changed; its next save is refused.
    for (auto& entry : byRow) Impl::StoredHashes(*entry.second).clear();
    ++Changes;
}

namespace {

bool SameItem(const TIoObject& known, const TIoObject& read) {
    const TFieldHashes& before = TIoTable::Impl::StoredHashes(known);
    const TFieldHashes& now = TIoTable::Impl::StoredHashes(read);
    return before.empty() || now.empty() || before.data()[0] == now.data()[0];
}

}  // namespace

void TIoTable::Impl::TakeRow(TIoObject& object, std::vector<TFieldValue>& values) const {
    const auto& fields = *Schema.Fields;
    // The stored state is what the record holds of what was read. A text read for a text
    // column is what the record takes as it is: hashed before it is taken, so it is not
    // copied back out; other values are hashed as the record converted them.
    uint64_t* hashes = Impl::StoredHashes(object).reset(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const TFieldType type = fields[i].Type;
        const bool text = (type == TFieldType::Text || type == TFieldType::Blob) &&
                          std::holds_alternative<std::string>(values[i]);
        if (text) hashes[i] = HashOfValue(values[i], type);
        object.TakeField(i, std::move(values[i]));
        if (!text) hashes[i] = HashOfField(object, i, type);
    }
}

void TIoTable::Impl::Reload() {
    const auto& fields = *Schema.Fields;
    // Read first, into fresh records: a failed read leaves the table as it was.
    std::vector<std::unique_ptr<TIoObject>> rows;
    const TStoreMark mark =
        Self->Connection->LoadRows(Schema, [&](int64_t key, std::vector<TFieldValue>& values) {
            std::unique_ptr<TIoObject> object = Self->CreateRecord();
            Impl::SetRow(*object, key);
            TakeRow(*object, values);
            rows.push_back(std::move(object));
        });
    const TIoObject* current = Cursor < Objects.size() ? Objects[Cursor].get() : nullptr;
    std::unordered_map<int64_t, std::unique_ptr<TIoObject>> known;
    known.reserve(Stored);
    for (size_t i = 0; i < Stored; ++i) known.emplace(Objects[i]->RowId(), std::move(Objects[i]));
    std::vector<std::unique_ptr<TIoObject>> next;
    next.reserve(rows.size() + Objects.size() - Stored);
    for (std::unique_ptr<TIoObject>& fresh : rows) {
        const int64_t key = fresh->RowId();
        std::unique_ptr<TIoObject> object;
        auto found = known.find(key);
        // A key the store gave again to another item (a file reuses the key of its last row
        // once that row is gone) is a new row: the object read for the old item must not
        // become the new one. The first field (ID, Key) says which item a row holds.
        if (found != known.end() && !SameItem(*found->second, *fresh)) found = known.end();
        if (found != known.end()) {
            // The table keeps one object per row: the one it had takes the values read.
            object = std::move(found->second);
            known.erase(found);
            for (size_t i = 0; i < fields.size(); ++i) object->TakeField(i, fresh->GetField(i));
            Impl::StoredHashes(*object) = std::move(Impl::StoredHashes(*fresh));
            fresh.reset();
        } else {
            object = std::move(fresh);
            Impl::Attach(*object, Self, key);
        }
        next.push_back(std::move(object));
    }
    const size_t stored = next.size();
    // Records not stored yet stay at the end.
    for (size_t i = Stored; i < Objects.size(); ++i) next.push_back(std::move(Objects[i]));
    // Rows gone from the database leave the table; their objects stay valid.
    for (auto& entry : known) {
        Impl::Detach(*entry.second);
        Removed.push_back(std::move(entry.second));
    }
    Objects = std::move(next);
    Stored = stored;
    Cursor = Objects.size();
    for (size_t i = 0; i < Objects.size(); ++i)
        if (Objects[i].get() == current) Cursor = i;
    for (Snapshot& level : Snapshots) level.ReadAgain = true;
    ++Changes;
    ReadMark = mark;
    ReadChanges = Changes;
}

int TIoTable::Impl::IndexOfRow(int64_t row) const {
    auto begin = Objects.begin();
    auto end = Objects.begin() + static_cast<ptrdiff_t>(Stored);
    auto found = std::lower_bound(
        begin, end, row, [](const auto& object, int64_t value) { return object->RowId() < value; });
    if (found == end || (*found)->RowId() != row) return -1;
    return static_cast<int>(found - begin);
}

int TIoTable::Impl::IndexOf(const TIoObject* object) const {
    if (!object || object->Owner() != Self) return -1;
    if (object->RowId() != 0) {
        int index = IndexOfRow(object->RowId());
        return index >= 0 && Objects[static_cast<size_t>(index)].get() == object ? index : -1;
    }
    for (size_t i = Stored; i < Objects.size(); ++i)
        if (Objects[i].get() == object) return static_cast<int>(i);
    return -1;
}

TIoObject* TIoTable::Impl::FindFirst(const std::vector<int>& fields,
                                     const std::vector<TFieldValue>& values, size_t* index) {
    const auto& defs = *Schema.Fields;
    auto matches = [&](const TIoObject& object) {
        for (size_t k = 0; k < fields.size(); ++k) {
            size_t f = static_cast<size_t>(fields[k]);
            if (!Matches(object.GetField(f), defs[f].Type, values[k])) return false;
        }
        return true;
    };
    size_t first = 0;
    if (Self->Connection) {
        // Stored records are found through the table's indexes, by bound values.
        TIoObject* hit = nullptr;
        bool unknown = false;
        Self->Connection->FindRows(Schema, fields, values, [&](int64_t row) {
            int found = IndexOfRow(row);
            // The store may be newer than the records (another program renumbered its rows
            // since they were read): a key is only the record's when the record matches too.
            if (found < 0 || !matches(*Objects[static_cast<size_t>(found)])) {
                unknown = true;
                return false;
            }
            if (index) *index = static_cast<size_t>(found);
            hit = Objects[static_cast<size_t>(found)].get();
            return true;
        });
        if (hit) return hit;
        // Records not stored yet are only in memory. A match that another program stored
        // since the table was read is not among the records: the record this program read
        // stands for it (its save is then refused), so that no second one is made.
        if (!unknown) first = Stored;
    }
    for (size_t i = first; i < Objects.size(); ++i) {
        if (matches(*Objects[i])) {
            if (index) *index = i;
            return Objects[i].get();
        }
    }
    return nullptr;
}

namespace {

// How a message names the record: an item by its code, another record by its key.
std::string RecordLabel(const TIoObject& object, const char* table) {
    if (auto* item = dynamic_cast<const TBaseInfo*>(&object))
        return "item \"" + (item->Code.empty() ? item->ID : item->Code) + "\"";
    return std::string(table) + " record \"" + FieldToText(object.GetField(0)) + "\"";
}

}  // namespace

void TIoTable::Impl::RefuseBadText(const TIoObject& object,
                                   const std::vector<size_t>* fields) const {
    // A reader's writes never reach the document, and what an older version stored must
    // still read.
    if (Self->Module() && Self->Module()->IsReadOnly()) return;
    const auto& defs = *Schema.Fields;
    const auto check = [&](size_t i) {
        if (defs[i].Type != TFieldType::Text) return;  // a blob holds bytes of any kind
        const TFieldView view = object.ViewField(i);
        const auto* text = std::get_if<std::string_view>(&view);
        if (text ? IsValidUtf8(*text) : IsValidUtf8(FieldToText(object.GetField(i)))) return;
        throw EValueRefused(NotUtf8Message(RecordLabel(object, Schema.Name), defs[i].Name));
    };
    if (fields)
        for (size_t i : *fields) check(i);
    else
        for (size_t i = 0; i < defs.size(); ++i) check(i);
}

int64_t TIoTable::Impl::InsertRow(const TIoObject& object) {
    RefuseBadText(object, nullptr);
    return Self->Connection->InsertRow(Schema, object);
}

bool TIoTable::Impl::UpdateRow(TIoObject& object) {
    const auto& defs = *Schema.Fields;
    const TFieldHashes& last = Impl::StoredHashes(object);
    // Only what this program changed is written: another program's change of another
    // field of the row stays, and a record that did not change writes nothing (most saves of
    // a bulk change), found without copying its values out.
    uint64_t few[32];
    std::vector<uint64_t> many(defs.size() > std::size(few) ? defs.size() : 0);
    uint64_t* hashes = many.empty() ? few : many.data();
    std::vector<size_t> changed;
    for (size_t i = 0; i < defs.size(); ++i) {
        hashes[i] = HashOfField(object, i, defs[i].Type);
        if (last.empty() || last.data()[i] != hashes[i]) changed.push_back(i);
    }
    if (changed.empty()) return true;
    // Only a save that writes is a change: what shows the rows need not read them again.
    ++Changes;
    RefuseBadText(object, &changed);
    if (!Self->Connection->UpdateRow(Schema, object, changed)) return false;
    std::copy(hashes, hashes + defs.size(), Impl::StoredHashes(object).reset(defs.size()));
    return true;
}

void TIoTable::Impl::DeleteRow(int64_t row) {
    Self->Connection->DeleteRows(Schema, {row});
}

void TIoTable::Impl::InsertAt(size_t index, std::unique_ptr<TIoObject> object) {
    Objects.insert(Objects.begin() + static_cast<ptrdiff_t>(index), std::move(object));
    if (Cursor >= index) ++Cursor;
}

void TIoTable::Impl::DetachAt(size_t index) {
    std::unique_ptr<TIoObject> object = std::move(Objects[index]);
    Objects.erase(Objects.begin() + static_cast<ptrdiff_t>(index));
    if (index < Stored) --Stored;
    if (Cursor > index) --Cursor;
    Impl::Detach(*object);
    Removed.push_back(std::move(object));
}

namespace {

// A removed record keeps what identifies it and frees its payload: the content, the pick
// list and the blob.
void ReleasePayload(TIoObject& object) {
    if (auto* item = dynamic_cast<TBaseInfo*>(&object)) {
        std::string().swap(item->Content);
        std::string().swap(item->ExtValue);
        item->Blob.SetBytes({});
    } else if (auto* extra = dynamic_cast<TExtraValue*>(&object)) {
        std::string().swap(extra->Value);
    }
}

}  // namespace

void TIoTable::Impl::DetachAll(const std::vector<size_t>& indexes) {
    if (indexes.empty()) return;
    Removed.reserve(Removed.size() + indexes.size());
    size_t next = 0, kept = 0, storedGone = 0, beforeCursor = 0;
    for (size_t i = 0; i < Objects.size(); ++i) {
        if (next < indexes.size() && indexes[next] == i) {
            ++next;
            if (i < Stored) ++storedGone;
            if (i < Cursor) ++beforeCursor;
            Impl::Detach(*Objects[i]);
            ReleasePayload(*Objects[i]);
            Removed.push_back(std::move(Objects[i]));
        } else {
            if (kept != i) Objects[kept] = std::move(Objects[i]);
            ++kept;
        }
    }
    Objects.resize(kept);
    Stored -= storedGone;
    Cursor -= beforeCursor;
}

void TIoTable::Impl::DeleteRows(std::vector<int64_t> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    Self->Connection->DeleteRows(Schema, rows);
}

void TIoTable::Impl::MoveTo(size_t from, size_t to) {
    // Only ever forward: a record not stored yet joins the end of the stored ones.
    if (to >= from) return;
    auto begin = Objects.begin();
    std::rotate(begin + static_cast<ptrdiff_t>(to), begin + static_cast<ptrdiff_t>(from),
                begin + static_cast<ptrdiff_t>(from + 1));
    if (Cursor == from)
        Cursor = to;
    else if (Cursor >= to && Cursor < from)
        ++Cursor;
}

void TIoTable::Impl::Regroup(const std::vector<size_t>& indexes, bool front) {
    const TIoObject* current = Cursor < Objects.size() ? Objects[Cursor].get() : nullptr;
    std::vector<std::unique_ptr<TIoObject>> moving;
    moving.reserve(indexes.size());
    for (size_t index : indexes) moving.push_back(std::move(Objects[index]));
    std::vector<std::unique_ptr<TIoObject>> next;
    next.reserve(Objects.size());
    if (front)
        for (auto& object : moving) next.push_back(std::move(object));
    const size_t stored = Stored;
    for (size_t i = 0; i < stored; ++i)
        if (Objects[i]) next.push_back(std::move(Objects[i]));
    if (!front)
        for (auto& object : moving) next.push_back(std::move(object));
    Stored = next.size();
    for (size_t i = stored; i < Objects.size(); ++i)
        if (Objects[i]) next.push_back(std::move(Objects[i]));
    Objects = std::move(next);
    Cursor = Objects.size();
    for (size_t i = 0; i < Objects.size(); ++i)
        if (Objects[i].get() == current) Cursor = i;
}

bool TIoTable::Impl::IndexesOf(const std::vector<TIoObject*>& records,
                               std::vector<size_t>& indexes) const {
    indexes.clear();
    indexes.reserve(records.size());
    for (TIoObject* object : records) {
        const int index = IndexOf(object);
        if (index < 0) return false;
        indexes.push_back(static_cast<size_t>(index));
    }
    std::vector<size_t> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

void TIoTable::Impl::PushSnapshot() {
    Snapshot saved;
    saved.Records.reserve(Objects.size());
    const size_t count = Schema.Fields->size();
    // Only while the store is known to hold what was read (nobody, this program included,
    // wrote it since) does a rollback bring back every unchanged record's row as it is now.
    const bool storeAsRead =
        ReadMark.Known() && Self->Connection && Self->Connection->Mark() == ReadMark;
    for (const auto& object : Objects) {
        uint64_t fingerprint = 0;
        if (storeAsRead && HoldsStored(*object, fingerprint)) {
            saved.Records.push_back({object.get(), object->RowId(), fingerprint, false, false});
            continue;
        }
        const TFieldHashes& hashes = Impl::StoredHashes(*object);
        saved.Records.push_back({object.get(), object->RowId(), 0, true, !hashes.empty()});
        for (size_t i = 0; i < count; ++i) PackValue(saved.Values, object->GetField(i));
        if (!hashes.empty())
            saved.Hashes.insert(saved.Hashes.end(), hashes.data(), hashes.data() + count);
    }
    saved.Values.shrink_to_fit();
    Snapshots.push_back(std::move(saved));
}

void TIoTable::Impl::DropSnapshot() {
    if (Snapshots.empty()) return;
    const bool readAgain = Snapshots.back().ReadAgain;
    Snapshots.pop_back();
    // A rollback of the enclosing level must read the rows again too.
    if (readAgain && !Snapshots.empty()) Snapshots.back().ReadAgain = true;
}

void TIoTable::Impl::RestoreSnapshot() {
    if (Snapshots.empty()) return;
    Snapshot saved = std::move(Snapshots.back());
    Snapshots.pop_back();

    std::unordered_map<TIoObject*, std::unique_ptr<TIoObject>> pool;
    for (auto& object : Objects) pool.emplace(object.get(), std::move(object));
    for (auto& object : Removed) pool.emplace(object.get(), std::move(object));
    Objects.clear();
    Removed.clear();
    Stored = 0;
    const size_t count = Schema.Fields->size();
    size_t at = 0, hashAt = 0;
    // Records that held the stored state and were changed inside the level.
    std::vector<TIoObject*> changed;
    for (const SavedRecord& record : saved.Records) {
        const size_t hashes = record.HasHashes ? count : 0;
        hashAt += hashes;
        auto found = pool.find(record.Object);
        if (found == pool.end()) {
            if (record.Packed)
                for (size_t i = 0; i < count; ++i) UnpackValue(saved.Values, at);
            continue;
        }
        std::unique_ptr<TIoObject> object = std::move(found->second);
        pool.erase(found);
        Impl::Attach(*object, Self, record.Row);
        if (record.Packed) {
            for (size_t i = 0; i < count; ++i) object->SetField(i, UnpackValue(saved.Values, at));
            TFieldHashes& stored = Impl::StoredHashes(*object);
            if (hashes == 0) {
                stored.clear();
            } else {
                auto first = saved.Hashes.begin() + static_cast<ptrdiff_t>(hashAt - hashes);
                std::copy(first, first + static_cast<ptrdiff_t>(hashes), stored.reset(hashes));
            }
        } else {
            uint64_t now = 0;
            if (!HoldsStored(*object, now) || now != record.Fingerprint)
                changed.push_back(object.get());
        }
        if (record.Row != 0) ++Stored;
        Objects.push_back(std::move(object));
    }
    // Whatever joined the table during the transaction leaves it again.
    for (auto& entry : pool) {
        Impl::Detach(*entry.second);
        Removed.push_back(std::move(entry.second));
    }
    Cursor = std::min(Cursor, Objects.size());
    ++Changes;
    // The store is back as the level found it. The rows were read again inside the level:
    // what the store holds may be newer than the objects held before it began, so all are
    // read again; otherwise only the records changed inside it read their rows again.
    try {
        if (!Self->Connection) throw EHostError("the table has no store");
        if (saved.ReadAgain)
            Reload();
        else if (!changed.empty())
            ReadBack(changed);
    } catch (const EHostError&) {
        // The packed records hold what they held before; the others changed inside the
        // level keep their last values and count as changed.
        for (TIoObject* object : changed) Impl::StoredHashes(*object).clear();
    }
}

void TIoTable::Impl::Disconnect() {
    Self->Connection = nullptr;
    Registered = nullptr;
    Snapshots.clear();
}

// ---- TIoTable ----

TIoTable::TIoTable(TIoModule* module, TTableClass tableClass)
    : Data(std::make_unique<Impl>(this, tableClass)), Owner(module), Class(tableClass) {}

TIoTable::~TIoTable() {
    if (Data->Registered) Data->Registered->Detach(Data.get());
}

const std::vector<TFieldDef>& TIoTable::FieldDefs() const {
    return *Data->Schema.Fields;
}

std::unique_ptr<TIoObject> TIoTable::CreateRecord() const {
    switch (Class) {
        case TTableClass::BaseInfo:
            return std::make_unique<TBaseInfo>();
        case TTableClass::ExtraValue:
            return std::make_unique<TExtraValue>();
        case TTableClass::BQItem:
            return std::make_unique<TBQItem>();
        case TTableClass::Project:
            return std::make_unique<TProject>();
    }
    return nullptr;
}

uint64_t TIoTable::ChangeCount() const {
    return Data->Changes;
}

bool TIoTable::WouldWrite(const TIoObject& object) const {
    if (object.Owner() != this) return false;
    uint64_t fingerprint = 0;
    return object.RowId() == 0 || !Data->HoldsStored(object, fingerprint);
}

int TIoTable::GetRecordCount() {
    Data->EnsureOpen();
    return static_cast<int>(Data->Objects.size());
}

bool TIoTable::IsOpen() const {
    return Data->Opened;
}

TIoObject* TIoTable::GetCurObject() {
    Data->EnsureOpen();
    return Data->Cursor < Data->Objects.size() ? Data->Objects[Data->Cursor].get() : nullptr;
}

bool TIoTable::Open() {
    if (Data->Opened) return true;
    if (!Connection) return false;
    Data->Load();
    Data->Opened = true;
    Data->Registered = Connection;
    Connection->Attach(Data.get());
    // Opened inside a transaction: a rollback brings back what was just read.
    for (int level = 0; level < Connection->Depth(); ++level) Data->PushSnapshot();
    return true;
}

bool TIoTable::ReadAgainUnless(bool (Impl::*unchanged)()) {
    if (!Data->Opened) return Open();
    if (!Connection) return false;
    if (!(Data.get()->*unchanged)()) Data->Reload();
    return true;
}

bool TIoTable::Reload() {
    // Nobody wrote since the rows were read: reading them again would give the same records.
    return ReadAgainUnless(&Impl::SameAsRead);
}

bool TIoTable::ReloadIfWritten() {
    return ReadAgainUnless(&Impl::UnwrittenSinceRead);
}

bool TIoTable::StoreAtEnd(const std::vector<TIoObject*>& records) {
    if (!Connection || !Data->Opened) return false;
    std::vector<size_t> indexes;
    if (!Data->IndexesOf(records, indexes)) return false;
    if (records.empty()) return true;
    ++Data->Changes;
    std::vector<int64_t> rows;
    rows.reserve(records.size());
    for (TIoObject* object : records)
        if (object->RowId() != 0) rows.push_back(object->RowId());
    std::vector<int64_t> keys;
    if (std::is_sorted(indexes.begin(), indexes.end()) && rows.size() == records.size() &&
        Connection->MoveRowsToEnd(Data->Schema, rows, keys)) {
        // The rows moved as stored: what the records changed since is written as a save would.
        for (size_t k = 0; k < records.size(); ++k) Impl::SetRow(*records[k], keys[k]);
        for (TIoObject* object : records) Data->UpdateRow(*object);
    } else {
        // The old rows go, then the records are stored anew in the order given (a record not
        // stored yet for the first time): a record's identity is never stored twice.
        Data->DeleteRows(rows);
        for (TIoObject* object : records) {
            keys.push_back(Data->InsertRow(*object));
            Data->Remember(*object);
        }
        for (size_t k = 0; k < records.size(); ++k) Impl::SetRow(*records[k], keys[k]);
    }
    Data->Regroup(indexes, false);
    return true;
}

bool TIoTable::StoreAtFront(const std::vector<TIoObject*>& records) {
    if (!Connection || !Data->Opened) return false;
    std::vector<size_t> indexes;
    if (!Data->IndexesOf(records, indexes)) return false;
    std::vector<int64_t> rows;
    rows.reserve(records.size());
    for (TIoObject* object : records) {
        if (object->RowId() == 0) return false;
        rows.push_back(object->RowId());
    }
    if (records.empty()) return true;
    std::vector<int64_t> keys;
    if (!Connection->MoveRowsToFront(Data->Schema, rows, keys)) return false;
    ++Data->Changes;
    for (size_t k = 0; k < records.size(); ++k) Impl::SetRow(*records[k], keys[k]);
    for (TIoObject* object : records) Data->UpdateRow(*object);
    Data->Regroup(indexes, true);
    return true;
}

TIoObject* TIoTable::NewObject(const std::string& key) {
    if (!Data->EnsureOpen()) return nullptr;
    auto object = CreateRecord();
    if (Class == TTableClass::ExtraValue) static_cast<TExtraValue&>(*object).Key = key;
    Impl::Attach(*object, this, 0);
    TIoObject* result = object.get();
    Data->InsertAt(Data->Objects.size(), std::move(object));
    ++Data->Changes;
    return result;
}

TIoObject* TIoTable::InsertCopy(const TIoObject& source, int /*action*/) {
    if (!Data->EnsureOpen() || !Connection) return nullptr;
    auto object = CreateRecord();
    object->Assign(source);
    int64_t row = Data->InsertRow(*object);
    Impl::Attach(*object, this, row);
    Data->Remember(*object);
    TIoObject* result = object.get();
    Data->InsertAt(Data->Stored, std::move(object));
    ++Data->Stored;
    ++Data->Changes;
    return result;
}

bool TIoTable::SaveObject(TIoObject* object) {
    if (!Connection || !Data->Opened) return false;
    int index = Data->IndexOf(object);
    if (index < 0) return false;
    if (object->RowId() != 0) return Data->UpdateRow(*object);
    ++Data->Changes;
    int64_t row = Data->InsertRow(*object);
    Impl::SetRow(*object, row);
    Data->Remember(*object);
    // A new row has the highest key: it follows the stored records.
    Data->MoveTo(static_cast<size_t>(index), Data->Stored);
    ++Data->Stored;
    return true;
}

bool TIoTable::DeleteObject(TIoObject* object, int /*action*/) {
    int index = Data->IndexOf(object);
    if (index < 0) return false;
    if (object->RowId() != 0) {
        if (!Connection) return false;
        Data->DeleteRow(object->RowId());
    }
    Data->DetachAt(static_cast<size_t>(index));
    ReleasePayload(*object);
    ++Data->Changes;
    return true;
}

int TIoTable::DeleteWhere(const std::string& condition) {
    if (!Data->EnsureOpen() || !Connection) return 0;
    std::vector<int64_t> rows;
    if (!Connection->SelectRows(Data->Schema, condition, rows))
        throw EHostError(Connection->LastError());
    if (rows.empty()) return 0;
    Data->DeleteRows(rows);
    std::vector<size_t> indexes;
    indexes.reserve(rows.size());
    for (int64_t row : rows) {
        int index = Data->IndexOfRow(row);
        if (index >= 0) indexes.push_back(static_cast<size_t>(index));
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    Data->DetachAll(indexes);
    ++Data->Changes;
    return static_cast<int>(rows.size());
}

TIoObject* TIoTable::FindObject(const std::string& key) {
    if (!Data->EnsureOpen()) return nullptr;
    const char* field = Class == TTableClass::ExtraValue ? "Key" : "ID";
    int index = hostdetail::FindField(FieldDefs(), field);
    return Data->FindFirst({index}, {key}, nullptr);
}

bool TIoTable::Eof() const {
    return Data->Cursor >= Data->Objects.size();
}

void TIoTable::MoveFirst() {
    Data->EnsureOpen();
    Data->Cursor = 0;
}

void TIoTable::MoveNext() {
    if (Data->Cursor < Data->Objects.size()) ++Data->Cursor;
}

bool TIoTable::SelectObjects(const std::string& condition, TIoObjectArray& result) {
    result.Clear();
    if (!Data->EnsureOpen() || !Connection) return false;
    std::vector<int64_t> rows;
    if (!Connection->SelectRows(Data->Schema, condition, rows)) return false;
    for (int64_t row : rows) {
        int index = Data->IndexOfRow(row);
        if (index >= 0) result.Add(Data->Objects[static_cast<size_t>(index)].get());
    }
    return true;
}

bool TIoTable::Locate(const std::string& fields, const std::vector<TFieldValue>& values,
                      int /*options*/) {
    if (!Data->EnsureOpen()) return false;
    std::vector<int> indexes;
    size_t start = 0;
    while (start <= fields.size()) {
        size_t end = fields.find(';', start);
        if (end == std::string::npos) end = fields.size();
        int index =
            hostdetail::FindField(FieldDefs(), TrimBlanks(fields.substr(start, end - start)));
        if (index < 0) return false;  // not a column of this table
        indexes.push_back(index);
        start = end + 1;
    }
    if (indexes.empty() || indexes.size() != values.size()) return false;
    size_t found = 0;
    if (!Data->FindFirst(indexes, values, &found)) return false;
    Data->Cursor = found;
    return true;
}

// ---- TBaseInfoTable ----

namespace {
int BaseInfoField(const char* name) {
    return hostdetail::FindField(TBaseInfo::FieldDefs(), name);
}
}  // namespace

std::string TBaseInfoTable::GetInfo(const std::string& code) {
    if (!Data->EnsureOpen()) return {};
    auto* item = static_cast<TBaseInfo*>(Data->FindFirst({BaseInfoField("Code")}, {code}, nullptr));
    return item ? item->Content : std::string();
}

std::string TBaseInfoTable::GetInfo(const std::string& code, int group) {
    if (!Data->EnsureOpen()) return {};
    auto* item = static_cast<TBaseInfo*>(Data->FindFirst(
        {BaseInfoField("Code"), BaseInfoField("GroupNo")}, {code, int64_t{group}}, nullptr));
    return item ? item->Content : std::string();
}

namespace {
// The item gets an identifier and sits at the top level, like every other item.
TBaseInfo* NewItem(TBaseInfoTable& table, const std::string& code) {
    auto* item = static_cast<TBaseInfo*>(table.NewObject(""));
    if (!item) return nullptr;
    item->ID = GenLiteGUID();
    item->PARENTID = "-1";
    item->Code = code;
    return item;
}
}  // namespace

namespace {
// The content goes to the item find gives, or to a new one that make gives. A row that
// another program gave a new key since the read (a template's application stores a group's
// items anew) is looked up once more as the table now stands: the content goes there when
// the item still holds what was read, and is refused as a conflict when another program
// changed it; an item removed since is not made again.
template <typename Find, typename Make>
bool StoreContent(TIoTable& table, const std::string& code, const std::string& text,
                  const Find& find, const Make& make) {
    TBaseInfo* item = find();
    if (!item) item = make();
    if (!item) return false;
    const std::string read = item->Content;
    const bool stored = item->RowId() != 0;
    item->Content = text;
    if (item->Save(0)) return true;
    if (!stored) return false;
    table.Reload();
    item = find();
    if (!item) return false;
    if (item->Content != read)
        throw EDocumentConflict("document \"" +
                                (table.Module() ? table.Module()->GetDBFile() : std::string()) +
                                "\": the item \"" + code +
                                "\" was changed by another user since it was read; nothing was "
                                "overwritten. Open the document again to see the change.");
    item->Content = text;
    return item->Save(0);
}
}  // namespace

bool TBaseInfoTable::SetInfo(const std::string& code, const std::string& text) {
    if (!Connection || !Data->EnsureOpen()) return false;
    return StoreContent(
        *this, code, text,
        [&] {
            return static_cast<TBaseInfo*>(
                Data->FindFirst({BaseInfoField("Code")}, {code}, nullptr));
        },
        [&] { return NewItem(*this, code); });
}

bool TBaseInfoTable::SetInfo(const std::string& code, int group, const std::string& text) {
    if (!Connection || !Data->EnsureOpen()) return false;
    return StoreContent(
        *this, code, text,
        [&] {
            return static_cast<TBaseInfo*>(
                Data->FindFirst({BaseInfoField("Code"), BaseInfoField("GroupNo")},
                                {code, int64_t{group}}, nullptr));
        },
        [&] {
            TBaseInfo* item = NewItem(*this, code);
            if (item) item->GroupNo = group;
            return item;
        });
}
