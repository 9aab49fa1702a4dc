#pragma once
// Conversions between field values, private to the host runtime.
#include <string>

#include "host/IoObject.h"
#include "host/Variant.h"

namespace hostdetail {

std::string FieldToText(const TFieldValue& value);
int64_t FieldToInt(const TFieldValue& value);  // 0 for a text that is not an integer
double FieldToFloat(const TFieldValue& value);
// The value converted to the field's type.
TFieldValue FieldAs(const TFieldValue& value, TFieldType type);

// ASCII letters folded to lower case; other bytes as they are.
std::string FoldCase(const std::string& text);
bool SameName(const std::string& a, const std::string& b);

// Index of the field with that name in any letter case, or -1.
int FindField(const std::vector<TFieldDef>& fields, const std::string& name);

}  // namespace hostdetail

using hostdetail::FieldToFloat;
using hostdetail::FieldToInt;
using hostdetail::FieldToText;
