// Field lists of the record classes: one list per class gives the names, the types,
// the column order and the stream order.
#include <array>
#include <type_traits>
#include <utility>
#include <variant>

#include "host/BaseInfo.h"
#include "host/ProjectObjects.h"
#include "host/detail/FieldValue.h"

namespace {

// One row of a field list: a column name tied to the data member that holds its value. The
// member's C++ type alone decides how the field is read, written and declared, so no separate type
// has to be kept in step with it.
template <class T>
struct Member {
    const char* Name;
    std::variant<std::string T::*, int32_t T::*, double T::*, TMemoryStream T::*> Ptr;
};

template <class T, size_t N>
std::vector<TFieldDef> DefsOf(const std::array<Member<T>, N>& members) {
    // Indexed by Ptr.index(), so the entries must stand in the order of the alternatives in
    // Member::Ptr: an int32_t member has index 1 and becomes Integer. A new alternative needs an
    // entry here and its own branch in GetOf, ViewOf and SetOf, whose last branch takes whatever
    // is left for a blob.
    static constexpr TFieldType types[] = {TFieldType::Text, TFieldType::Integer, TFieldType::Float,
                                           TFieldType::Blob};
    std::vector<TFieldDef> defs;
    for (const auto& member : members) defs.push_back({member.Name, types[member.Ptr.index()]});
    return defs;
}

template <class T, size_t N>
TFieldValue GetOf(const T& object, const std::array<Member<T>, N>& members, size_t index) {
    // An index past the list gives the empty alternative instead of failing.
    if (index >= N) return {};
    const auto& ptr = members[index].Ptr;
    if (auto* text = std::get_if<std::string T::*>(&ptr)) return object.*(*text);
    // Widened because TFieldValue has no 32-bit alternative.
    if (auto* integer = std::get_if<int32_t T::*>(&ptr)) return int64_t{object.*(*integer)};
    if (auto* number = std::get_if<double T::*>(&ptr)) return object.*(*number);
    return (object.*std::get<TMemoryStream T::*>(ptr)).AsString();
}

// Chooses like GetOf, but texts and blobs come back as views into the object. Such a view holds
// only while the object lives and that member is not changed.
template <class T, size_t N>
TFieldView ViewOf(const T& object, const std::array<Member<T>, N>& members, size_t index) {
    if (index >= N) return {};
    const auto& ptr = members[index].Ptr;
    if (auto* text = std::get_if<std::string T::*>(&ptr)) return std::string_view(object.*(*text));
    if (auto* integer = std::get_if<int32_t T::*>(&ptr)) return int64_t{object.*(*integer)};
    if (auto* number = std::get_if<double T::*>(&ptr)) return object.*(*number);
    // Must stay a reference: a copy of the vector would die on return and leave the view dangling.
    const std::vector<uint8_t>& bytes = (object.*std::get<TMemoryStream T::*>(ptr)).Bytes();
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

template <class T, size_t N, class Value>
void SetOf(T& object, const std::array<Member<T>, N>& members, size_t index, Value&& value) {
    if (index >= N) return;
    const auto& ptr = members[index].Ptr;
    if (auto* text = std::get_if<std::string T::*>(&ptr)) {
        // A text given to be taken is moved, not copied.
        if (auto* given = std::get_if<std::string>(&value);
            given && std::is_rvalue_reference_v<Value&&>)
            object.*(*text) = std::move(*given);
        else
            object.*(*text) = FieldToText(value);
    } else if (auto* integer = std::get_if<int32_t T::*>(&ptr)) {
        object.*(*integer) = static_cast<int32_t>(FieldToInt(value));
    } else if (auto* number = std::get_if<double T::*>(&ptr)) {
        object.*(*number) = FieldToFloat(value);
    } else {
        std::string bytes = FieldToText(value);
        (object.*std::get<TMemoryStream T::*>(ptr))
            .SetBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
}

using B = TBaseInfo;
// A row's position is the index the field methods take: ID is 0 and Flag is 12, so moving a row
// renumbers the fields. Change the array size together with the rows: too many rows fail to
// compile, but too few compile and leave a row with a null name.
constexpr std::array<Member<B>, 13> kBaseInfo = {{
    {"ID", &B::ID},
    {"PARENTID", &B::PARENTID},
    {"SEQ", &B::SEQ},
    {"Code", &B::Code},
    {"GroupNo", &B::GroupNo},
    {"Name", &B::Name},
    {"Content", &B::Content},
    {"Kind", &B::Kind},
    {"ExtValue", &B::ExtValue},
    {"Blob", &B::Blob},
    {"Unit", &B::Unit},
    {"RECORDID", &B::RECORDID},
    {"Flag", &B::Flag},
}};

using E = TExtraValue;
constexpr std::array<Member<E>, 2> kExtraValue = {{{"Key", &E::Key}, {"Value", &E::Value}}};

using Q = TBQItem;
// Indexes do not carry over between classes: Kind is 3 here but 7 in kBaseInfo.
constexpr std::array<Member<Q>, 11> kBQItem = {{
    {"ID", &Q::ID},
    {"PARENTID", &Q::PARENTID},
    {"SEQ", &Q::SEQ},
    {"Kind", &Q::Kind},
    {"Code", &Q::Code},
    {"Name", &Q::Name},
    {"Features", &Q::Features},
    {"Unit", &Q::Unit},
    {"Quantity", &Q::Quantity},
    {"Total", &Q::Total},
    {"IndexText", &Q::IndexText},
}};

using P = TProject;
// The first six rows match kBQItem; without Features, the later shared ones sit one lower, so Unit
// is 6 here and 7 there.
constexpr std::array<Member<P>, 24> kProject = {{
    {"ID", &P::ID},
    {"PARENTID", &P::PARENTID},
    {"SEQ", &P::SEQ},
    {"Kind", &P::Kind},
    {"Code", &P::Code},
    {"Name", &P::Name},
    {"Unit", &P::Unit},
    {"Quantity", &P::Quantity},
    {"Total", &P::Total},
    {"IndexText", &P::IndexText},
    {"TotalCost", &P::TotalCost},
    {"LabourCost", &P::LabourCost},
    {"MachineryCost", &P::MachineryCost},
    {"MaterialCost", &P::MaterialCost},
    {"ManagementFee", &P::ManagementFee},
    {"MainMaterialCost", &P::MainMaterialCost},
    {"EquipmentCost", &P::EquipmentCost},
    {"Profit", &P::Profit},
    {"StatutoryFees", &P::StatutoryFees},
    {"Tax", &P::Tax},
    {"BillItemsCost", &P::BillItemsCost},
    {"MeasuresCost", &P::MeasuresCost},
    {"SafetyMeasuresFee", &P::SafetyMeasuresFee},
    {"OtherItemsCost", &P::OtherItemsCost},
}};

using C = TCalcItem;
constexpr std::array<Member<C>, 2> kCalcItem = {{{"Code", &C::Code}, {"Amount", &C::Amount}}};

}  // namespace

// Writes the field methods of one class from one list, so an index means the same member in each
// of them. The definitions are built on the first call and kept, so the returned reference stays
// valid afterwards.
#define HOST_RECORD_FIELDS(Class, members)                          \
    const std::vector<TFieldDef>& Class::FieldDefs() {              \
        static const std::vector<TFieldDef> defs = DefsOf(members); \
        return defs;                                                \
    }                                                               \
    TFieldValue Class::GetField(size_t index) const {               \
        return GetOf(*this, members, index);                        \
    }                                                               \
    void Class::SetField(size_t index, const TFieldValue& value) {  \
        SetOf(*this, members, index, value);                        \
    }                                                               \
    void Class::TakeField(size_t index, TFieldValue&& value) {      \
        SetOf(*this, members, index, std::move(value));             \
    }                                                               \
    TFieldView Class::ViewField(size_t index) const {               \
        return ViewOf(*this, members, index);                       \
    }

// The lists must be defined above these lines, as the macro puts their names straight into the
// method bodies.
HOST_RECORD_FIELDS(TBaseInfo, kBaseInfo)
HOST_RECORD_FIELDS(TExtraValue, kExtraValue)
HOST_RECORD_FIELDS(TBQItem, kBQItem)
HOST_RECORD_FIELDS(TProject, kProject)
HOST_RECORD_FIELDS(TCalcItem, kCalcItem)
