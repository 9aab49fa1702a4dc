#pragma once
// The inside of a table: its record objects, cursor and transaction snapshots.
#include <memory>
#include <string>
#include <vector>

#include "host/IoTable.h"
#include "host/detail/Store.h"
#include "host/sqlite/Schema.h"

struct TIoTable::Impl {
    Impl(TIoTable* self, TTableClass tableClass);

    // The record's host-only bookkeeping (TIoTable, and so its inside, is a friend of
    // TIoObject).
    static void Attach(TIoObject& object, TIoTable* table, int64_t row) {
        object.OwnerTable = table;
        object.Row = row;
        object.ObjectState = osInTable;
    }
    static void SetRow(TIoObject& object, int64_t row) { object.Row = row; }
    static void Detach(TIoObject& object) {
        object.OwnerTable = nullptr;
        object.Row = 0;
        object.ObjectState = osDetached;
        object.StoredHashes.clear();
    }
    static TFieldHashes& StoredHashes(TIoObject& object) { return object.StoredHashes; }
    static const TFieldHashes& StoredHashes(const TIoObject& object) { return object.StoredHashes; }

    TIoTable* Self;
    const hostdb::TableSchema& Schema;
    TIoConnection* Registered = nullptr;  // the connection whose transactions we follow
    bool Opened = false;
    // Stored records in row order, then records from NewObject not stored yet.
    std::vector<std::unique_ptr<TIoObject>> Objects;
    size_t Stored = 0;
    // Records removed from the table: detached, kept alive until the table goes.
    std::vector<std::unique_ptr<TIoObject>> Removed;
    size_t Cursor = 0;
    uint64_t Changes = 0;  // see TIoTable::ChangeCount
    // The store's mark when the rows were last read, and the change count the read left.
    TStoreMark ReadMark;
    uint64_t ReadChanges = 0;

    // A record as a transaction level found it. When nobody wrote the store since the rows
    // were read, a record that holds what was read keeps only a fingerprint of it: the
    // rollback puts the store back, so such a record, if changed inside the level, reads its
    // row again. Any other record has its fields packed into the snapshot.
    struct SavedRecord {
        TIoObject* Object;
        int64_t Row;
        uint64_t Fingerprint;  // of the stored state, when not packed
        bool Packed;
        bool HasHashes;  // packed with its stored hashes
    };
    struct Snapshot {
        std::vector<SavedRecord> Records;
        // The packed records' fields one after the other in record order, and the stored
        // hashes of those that have them: far fewer allocations than a copy per value.
        std::string Values;
        std::vector<uint64_t> Hashes;
        // The rows were read again during the level: a rollback reads them once more.
        bool ReadAgain = false;
    };
    std::vector<Snapshot> Snapshots;  // one per open transaction level

    bool EnsureOpen();
    void Load();
    // Reads every row again, keeping one object per row (see TIoTable::Reload).
    void Reload();
    // The record takes the values of a row read, and the stored state they make.
    void TakeRow(TIoObject& object, std::vector<TFieldValue>& values) const;
    // Nobody wrote the table's rows since they were read: the store's mark and the table's
    // change count as they were then.
    bool UnwrittenSinceRead();
    // True when a reload would change nothing: unwritten since read, and every stored record
    // holds what was read.
    bool SameAsRead();
    // The fingerprint of the record's fields as they are now, set only when they are what
    // its stored hashes say the store holds.
    bool HoldsStored(const TIoObject& object, uint64_t& fingerprint) const;
    // The records take their rows' values from the store again (after a rollback).
    void ReadBack(const std::vector<TIoObject*>& records);
    // Records the fields as the database now holds them: a save writes only the fields
    // changed since, and nothing when none changed.
    void Remember(TIoObject& object) const;
    int IndexOfRow(int64_t row) const;
    int IndexOf(const TIoObject* object) const;
    // First record in table order whose fields equal the values; index set when found.
    TIoObject* FindFirst(const std::vector<int>& fields, const std::vector<TFieldValue>& values,
                         size_t* index);
    // Throws EValueRefused for a text field (these, or all) that is not valid UTF-8.
    void RefuseBadText(const TIoObject& object, const std::vector<size_t>* fields) const;
    int64_t InsertRow(const TIoObject& object);
    bool UpdateRow(TIoObject& object);
    void DeleteRow(int64_t row);
    void InsertAt(size_t index, std::unique_ptr<TIoObject> object);
    void DetachAt(size_t index);
    // Removes the records at these indexes (ascending, each once) in one compacting pass.
    void DetachAll(const std::vector<size_t>& indexes);
    // Deletes the stored rows of these keys, all or none.
    void DeleteRows(std::vector<int64_t> rows);
    void MoveTo(size_t from, size_t to);
    // The records at these indexes (each once, all stored now) follow the other stored
    // records (or, to the front, go before them), in the order given.
    void Regroup(const std::vector<size_t>& indexes, bool front);
    // The indexes of the records, each of this table and once; false otherwise.
    bool IndexesOf(const std::vector<TIoObject*>& records, std::vector<size_t>& indexes) const;

    void PushSnapshot();
    void DropSnapshot();
    void RestoreSnapshot();
    void Disconnect();
};
