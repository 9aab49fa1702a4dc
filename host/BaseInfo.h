#pragma once
#include <string>

#include "host/IoObject.h"

// One information item of a document's basic-information table.
class HOST_API TBaseInfo : public TIoObject {
public:
    explicit TBaseInfo(TIoTable* owner = nullptr, int state = osDetached)
        : TIoObject(owner, state) {}

    // The integers first, beside the base's last one: no padding between the fields. The
    // fields' order in columns and streams is the field list's (FieldDefs).
    int32_t SEQ = 0;
    int32_t GroupNo = 0;
    int32_t Kind = 0;
    int32_t Flag = 0;
    std::string ID;
    std::string PARENTID;
    std::string Code;
    std::string Name;
    std::string Content;
    std::string ExtValue;
    TMemoryStream Blob;
    std::string Unit;
    std::string RECORDID;

    static const std::vector<TFieldDef>& FieldDefs();
    const std::vector<TFieldDef>& Fields() const override { return FieldDefs(); }
    TFieldValue GetField(size_t index) const override;
    void SetField(size_t index, const TFieldValue& value) override;
    void TakeField(size_t index, TFieldValue&& value) override;
    TFieldView ViewField(size_t index) const override;
};

// One record of the extra-value table: a value found by its key.
class HOST_API TExtraValue : public TIoObject {
public:
    explicit TExtraValue(TIoTable* owner = nullptr, int state = osDetached)
        : TIoObject(owner, state) {}

    std::string Key;
    std::string Value;

    static const std::vector<TFieldDef>& FieldDefs();
    const std::vector<TFieldDef>& Fields() const override { return FieldDefs(); }
    TFieldValue GetField(size_t index) const override;
    void SetField(size_t index, const TFieldValue& value) override;
    void TakeField(size_t index, TFieldValue&& value) override;
    TFieldView ViewField(size_t index) const override;
};
