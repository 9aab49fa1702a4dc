#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/HostApi.h"
#include "host/Stream.h"
#include "host/Variant.h"

class TIoTable;

enum class TFieldType { Text, Integer, Float, Blob };

// One column of a record class, in declaration order. Name is the column name used
// in conditions and look-ups (matched in any letter case).
struct TFieldDef {
    const char* Name;
    TFieldType Type;
};

// Record states (State()).
constexpr int osDetached = 0;  // a detached copy
constexpr int osInTable = 1;   // a record of a table (set by the table)
constexpr int osFromFile = 2;  // read from a file

// The hashes of a record's fields as its table last read or stored them: none, or one per
// field of the record's class. Only a pointer, as every record carries one.
class HOST_API TFieldHashes {
public:
    bool empty() const { return !Data; }
    const uint64_t* data() const { return Data.get(); }
    // Room for count hashes (always the record class's number of fields), to be filled by
    // the caller; what was there before is reused.
    uint64_t* reset(size_t count) {
        if (!Data) Data = std::make_unique_for_overwrite<uint64_t[]>(count);
        return Data.get();
    }
    void clear() { Data.reset(); }

private:
    std::unique_ptr<uint64_t[]> Data;
};

// Base of all record objects of the data package. A record belongs to at most one
// table; the table keeps exactly one object per row for its whole life. Only the table
// makes its records (Open, NewObject, InsertCopy): a record created here stays outside
// any table whatever owner is given, and Save refuses it.
class HOST_API TIoObject {
public:
    explicit TIoObject(TIoTable* owner = nullptr, int state = osDetached);
    virtual ~TIoObject();
    TIoObject(const TIoObject&) = delete;
    TIoObject& operator=(const TIoObject&) = delete;

    // Record operations, in slot order.
    virtual void Assign(const TIoObject& source);            // copies every field
    virtual void SaveToStream(TMemoryStream& stream) const;  // every field, declaration order
    // Throws EStreamError on a short stream; the record and the stream position stay.
    virtual void LoadFromStream(TMemoryStream& stream);

    // Stores the record as it now stands, at once: a new record is added once, a
    // record of the table is updated in place: the fields changed since the table last read
    // or stored it are written, and nothing when none changed, so another program's change
    // of another field stays. Action 0 and 2 both do that. False for
    // a record outside any table or a table that is not attached; EHostError when the
    // database refuses (for example a document locked by another program).
    bool Save(int action);

    // Field reflection, used by the data package, Assign and the stream form.
    virtual const std::vector<TFieldDef>& Fields() const = 0;
    virtual TFieldValue GetField(size_t index) const = 0;  // blobs as std::string bytes
    virtual void SetField(size_t index, const TFieldValue& value) = 0;
    // As SetField, taking the value's text instead of copying it (reading rows).
    virtual void TakeField(size_t index, TFieldValue&& value) { SetField(index, value); }
    // The field in place, valid until the record changes (comparing and hashing it).
    virtual TFieldView ViewField(size_t /*index*/) const { return {}; }

    TIoTable* Owner() const { return OwnerTable; }
    int State() const { return ObjectState; }
    // Host-only bookkeeping: the row the record is stored in (0 while not stored).
    int64_t RowId() const { return Row; }
    bool Detached() const { return OwnerTable == nullptr; }

private:
    friend class TIoTable;
    TIoTable* OwnerTable = nullptr;
    int64_t Row = 0;
    // A hash of each field as the table last read or stored it (empty when it has not):
    // a save writes the fields whose hash differs. Far smaller than a copy of the values.
    TFieldHashes StoredHashes;
    int ObjectState = osDetached;  // last: a record class's first integer fills the space after it
};

// A growable array of records that it does not own.
class HOST_API TIoObjectArray {
public:
    int Count() const { return static_cast<int>(Items.size()); }
    TIoObject* GetItem(int index) const { return Items.at(static_cast<size_t>(index)); }
    void Add(TIoObject* object) { Items.push_back(object); }
    void Clear() { Items.clear(); }
    auto begin() const { return Items.begin(); }
    auto end() const { return Items.end(); }

private:
    std::vector<TIoObject*> Items;
};
