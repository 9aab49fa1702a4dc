#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/BaseInfo.h"
#include "host/HostApi.h"
#include "host/IoObject.h"
#include "host/Variant.h"

class TIoModule;
class TIoConnection;  // the document's open database, private to the data package

// Table classes a document offers (GetIoTable).
enum class TTableClass { BaseInfo, ExtraValue, BQItem, Project };

// A table of a document. It keeps exactly one record object per row for its whole
// life; a record removed from the table stays a valid detached object until the
// table is destroyed, because tree rows may still point at it. It keeps what identifies
// it (every field but the payload) and frees its payload: an item's Content, ExtValue and
// Blob, an extra value's Value.
class HOST_API TIoTable {
public:
    TIoTable(TIoModule* module, TTableClass tableClass);
    virtual ~TIoTable();
    TIoTable(const TIoTable&) = delete;
    TIoTable& operator=(const TIoTable&) = delete;

    // Table operations, in slot order. Every operation opens an attached table that is
    // not open yet. Table order is row order, with records from NewObject that are not
    // stored yet at the end.
    virtual int GetRecordCount();
    virtual bool IsOpen() const;
    virtual TIoObject* GetCurObject();  // none at the end of a walk
    // Reads every row into one record object each; false when the table is not attached.
    virtual bool Open();
    // A record with empty fields (the key set for extra values), in the table at once but
    // stored only by its first Save; conditions (SelectObjects, DeleteWhere) see it from then.
    virtual TIoObject* NewObject(const std::string& key);
    // A copy of source, stored at once; the caller keeps its own record.
    virtual TIoObject* InsertCopy(const TIoObject& source, int action);
    virtual bool DeleteObject(TIoObject* object, int action);
    // Number of records removed; throws EHostError when the database refuses the condition.
    virtual int DeleteWhere(const std::string& condition);
    // The record with that key (Key of extra values, ID of the other tables), or none.
    virtual TIoObject* FindObject(const std::string& key);
    virtual bool Eof() const;
    virtual void MoveFirst();
    virtual void MoveNext();
    // Conditions are a WHERE clause with an optional ORDER BY, run by the database on the
    // stored rows; they may only read. False (and an empty result) for a refused condition.
    virtual bool SelectObjects(const std::string& condition, TIoObjectArray& result);
    // fields joined by ";", matched in any letter case and checked against the table's
    // columns (false for an unknown one); one value per field, compared exactly and always
    // bound, never pasted into SQL. When true the first match is current.
    virtual bool Locate(const std::string& fields, const std::vector<TFieldValue>& values,
                        int options = 0);
    bool Locate(const std::string& fields, const TFieldValue& value) {
        return Locate(fields, std::vector<TFieldValue>{value});
    }

    // Reads every row again as the database now holds it (another program may have changed
    // it): the object of a row still there is updated in place, a new row gets an object, a
    // row gone leaves the table and its object stays valid (detached). Records from
    // NewObject not stored yet stay. Inside a transaction it reads what the transaction sees,
    // and a rollback reads the rows again. Nothing is read when the store tells that nobody
    // wrote since the rows were read and the records still hold what was read. False when
    // the table is not attached.
    bool Reload();
    // Reload only where the store was written since the rows were read (by another program,
    // or through another connection): records changed in memory and not stored keep their
    // changes while nobody wrote. What a change under a transaction's lock reads first.
    bool ReloadIfWritten();

    // Stores these records of the table again as its last stored rows, in the order given:
    // each row leaves its place for a new key higher than every other, and holds the record
    // as it now stands (a row that only moves gets what changed, as from a save). The records
    // stay the table's, the same objects; one not stored yet is stored. All or nothing inside
    // a transaction. False, and nothing done, when one is not of this table or comes twice.
    bool StoreAtEnd(const std::vector<TIoObject*>& records);
    // Stores these records, all stored already, as the table's first rows, in the order given,
    // the others following in their order: each row takes a new key lower than every other
    // (below 1 when there is no room above it) and holds the record as it now stands. False,
    // and nothing done, when the store cannot do it (the server's) or a record is not stored,
    // not of this table, or comes twice.
    bool StoreAtFront(const std::vector<TIoObject*>& records);

    // Stores one record (used by TIoObject::Save).
    bool SaveObject(TIoObject* object);
    // Creates an empty record of this table's class outside the table.
    std::unique_ptr<TIoObject> CreateRecord() const;

    // Grows with every change of the table's records made through the table (a read, a
    // store, a new or removed record, a rollback): an equal count means no such change.
    uint64_t ChangeCount() const;
    // Whether a save of this record of the table would write anything: it is not stored yet,
    // or holds other values than the table last read or stored.
    bool WouldWrite(const TIoObject& object) const;

    TTableClass TableClass() const { return Class; }
    TIoModule* Module() const { return Owner; }
    const std::vector<TFieldDef>& FieldDefs() const;

    // Set while the table is attached to its document's database.
    TIoConnection* Connection = nullptr;

    struct Impl;

protected:
    std::unique_ptr<Impl> Data;

private:
    // Opens the table, or reads its rows again unless `unchanged` tells they need not be.
    bool ReadAgainUnless(bool (Impl::*unchanged)());

    TIoModule* Owner;
    TTableClass Class;
};

// The basic-information items of a document (records are TBaseInfo).
class HOST_API TBaseInfoTable : public TIoTable {
public:
    explicit TBaseInfoTable(TIoModule* module) : TIoTable(module, TTableClass::BaseInfo) {}
    // Content of the first item with the code (and group); empty when there is none.
    std::string GetInfo(const std::string& code);
    std::string GetInfo(const std::string& code, int group);
    // The item's content becomes the text and is stored; an item that does not exist is
    // created at the top level with a new ID, the code (and group) and the content.
    // False only when the table is not attached.
    bool SetInfo(const std::string& code, const std::string& text);
    bool SetInfo(const std::string& code, int group, const std::string& text);
};

// Key -> value records of a document (records are TExtraValue).
class HOST_API TExtraValueTable : public TIoTable {
public:
    explicit TExtraValueTable(TIoModule* module) : TIoTable(module, TTableClass::ExtraValue) {}
};

// Bill-of-quantities items and projects of a document, kept for the host's other modules.
class HOST_API TBQItemTable : public TIoTable {
public:
    explicit TBQItemTable(TIoModule* module) : TIoTable(module, TTableClass::BQItem) {}
};
class HOST_API TProjectTable : public TIoTable {
public:
    explicit TProjectTable(TIoModule* module) : TIoTable(module, TTableClass::Project) {}
};
