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
// table is destroyed, because tree rows may still point at it.
class HOST_API TIoTable {
public:
    TIoTable(TIoModule* module, TTableClass tableClass);
    virtual ~TIoTable();
    TIoTable(const TIoTable&) = delete;
    TIoTable& operator=(const TIoTable&) = delete;

    // Table operations, in slot order.
    virtual int GetRecordCount();
    virtual bool IsOpen() const;
    virtual TIoObject* GetCurObject();
    virtual bool Open();
    virtual TIoObject* NewObject(const std::string& key);  // the key for extra values
    virtual TIoObject* InsertCopy(const TIoObject& source, int action);
    virtual bool DeleteObject(TIoObject* object, int action);
    virtual int DeleteWhere(const std::string& condition);  // number of records removed
    virtual TIoObject* FindObject(const std::string& key);
    virtual bool Eof() const;
    virtual void MoveFirst();
    virtual void MoveNext();
    virtual bool SelectObjects(const std::string& condition, TIoObjectArray& result);
    // fields joined by ";", matched in any letter case and checked against the
    // table's columns; one value per field. When true the first match is current.
    virtual bool Locate(const std::string& fields, const std::vector<TFieldValue>& values,
                        int options = 0);
    bool Locate(const std::string& fields, const TFieldValue& value) {
        return Locate(fields, std::vector<TFieldValue>{value});
    }

    // Stores one record (used by TIoObject::Save).
    bool SaveObject(TIoObject* object);
    // Creates an empty record of this table's class outside the table.
    std::unique_ptr<TIoObject> CreateRecord() const;

    TTableClass TableClass() const { return Class; }
    TIoModule* Module() const { return Owner; }
    const std::vector<TFieldDef>& FieldDefs() const;

    // Set while the table is attached to its document's database.
    TIoConnection* Connection = nullptr;

    struct Impl;

protected:
    std::unique_ptr<Impl> Data;

private:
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
    // The item's content becomes the text; an item that does not exist is created
    // with the code (and group) and the content.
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
