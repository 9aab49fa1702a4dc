/*
 * Defines three record types whose values are plain public members, also reachable by index
 * through the TIoObject overrides. Code that knows the class can use the members directly, while
 * code holding only a TIoObject asks Fields for the field list and reads or writes by index.
 * Assigning a member directly does not pass through SetField or TakeField.
 */
#pragma once
#include <string>

#include "host/IoObject.h"

// A bill-of-quantities item, owned by the bill-of-quantities module's table.
class HOST_API TBQItem : public TIoObject {
public:
    // Without arguments the record belongs to no table and starts as osDetached.
    explicit TBQItem(TIoTable* owner = nullptr, int state = osDetached) : TIoObject(owner, state) {}
    int GetKind() const { return Kind; }  // 1 and 2 are priced items

    std::string ID;
    std::string PARENTID;
    // Numbers need the explicit 0, as they would otherwise start indeterminate; the strings start
    // empty by themselves.
    int32_t SEQ = 0;
    int32_t Kind = 0;
    std::string Code;
    std::string Name;
    std::string Features;
    std::string Unit;
    double Quantity = 0;
    double Total = 0;
    std::string IndexText;  // "current;audit" price indices

    // Static, so the field list is available without a record; Fields returns this same list
    // through the virtual call.
    static const std::vector<TFieldDef>& FieldDefs();
    const std::vector<TFieldDef>& Fields() const override { return FieldDefs(); }
    TFieldValue GetField(size_t index) const override;
    void SetField(size_t index, const TFieldValue& value) override;
    // The rvalue parameter lets a long text be moved into the record, where SetField only sees a
    // const value.
    void TakeField(size_t index, TFieldValue&& value) override;
    TFieldView ViewField(size_t index) const override;
};

// A project of a project group: the group's summary (root) or one of its projects.
class HOST_API TProject : public TIoObject {
public:
    explicit TProject(TIoTable* owner = nullptr, int state = osDetached)
        : TIoObject(owner, state) {}
    int GetKind() const { return Kind; }  // 6 marks a unit project

    std::string ID;
    std::string PARENTID;
    int32_t SEQ = 0;
    int32_t Kind = 0;
    std::string Code;
    std::string Name;
    std::string Unit;
    double Quantity = 0;
    double Total = 0;
    std::string IndexText;
    // Cost composition in yuan.
    double TotalCost = 0;
    double LabourCost = 0;
    double MachineryCost = 0;
    double MaterialCost = 0;
    double ManagementFee = 0;
    double MainMaterialCost = 0;
    double EquipmentCost = 0;
    double Profit = 0;
    double StatutoryFees = 0;
    double Tax = 0;
    double BillItemsCost = 0;
    double MeasuresCost = 0;
    double SafetyMeasuresFee = 0;
    double OtherItemsCost = 0;

    static const std::vector<TFieldDef>& FieldDefs();
    const std::vector<TFieldDef>& Fields() const override { return FieldDefs(); }
    TFieldValue GetField(size_t index) const override;
    void SetField(size_t index, const TFieldValue& value) override;
    void TakeField(size_t index, TFieldValue&& value) override;
    TFieldView ViewField(size_t index) const override;
};

// A line of the cost tree: a cost code and its amount.
class HOST_API TCalcItem : public TIoObject {
public:
    // Passes neither owner nor state, so TIoObject's own defaults apply. It must be declared
    // because the constructor below suppresses the implicit one.
    TCalcItem() = default;
    // The code is taken by value and then moved, so a temporary string reaches the member without
    // a copy.
    TCalcItem(std::string code, double amount) : Code(std::move(code)), Amount(amount) {}

    std::string Code;
    double Amount = 0;

    static const std::vector<TFieldDef>& FieldDefs();
    const std::vector<TFieldDef>& Fields() const override { return FieldDefs(); }
    TFieldValue GetField(size_t index) const override;
    void SetField(size_t index, const TFieldValue& value) override;
    void TakeField(size_t index, TFieldValue&& value) override;
    TFieldView ViewField(size_t index) const override;
};
