/*
 * Implements the parts of a record that work the same for every record class, using only the field
 * list and the get and set calls that each class supplies. Saving turns the fields into a compact
 * binary form, and loading reads that form back through the matching helpers. The form holds no
 * names, types or field count, so both sides must use the same fields in the same order. Storing
 * in the database is left to the owning table.
 */
#include "host/IoObject.h"

#include <cstring>

#include "host/IoTable.h"
#include "host/Utils.h"
#include "host/detail/FieldValue.h"

namespace {

// Lowest byte first, whatever the machine's own byte order: 258 is written as 02 01 00 00.
void WriteU32(TMemoryStream& stream, uint32_t value) {
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    stream.Write(bytes, 4);
}

// The length goes first, so the bytes may contain zeros: "abc" takes seven bytes, 03 00 00 00 and
// then the three letters.
void WriteBytes(TMemoryStream& stream, const std::string& bytes) {
    WriteU32(stream, static_cast<uint32_t>(bytes.size()));
    stream.Write(bytes.data(), bytes.size());
}

uint32_t ReadU32(TMemoryStream& stream, const char* field) {
    uint8_t bytes[4];
    if (stream.Read(bytes, 4) != 4)
        throw EStreamError(std::string("the record ends early, in field ") + field);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

std::string ReadBytes(TMemoryStream& stream, const char* field) {
    uint32_t length = ReadU32(stream, field);
    // Never trust a length beyond what is there.
    if (length > stream.Remaining())
        throw EStreamError(std::string("the record ends early, in field ") + field + " (" +
                           std::to_string(length) + " bytes announced, " +
                           std::to_string(stream.Remaining()) + " left)");
    std::string bytes(length, '\0');
    stream.Read(bytes.data(), length);
    return bytes;
}

}  // namespace

TIoObject::TIoObject(TIoTable* /*owner*/, int state) : ObjectState(state) {}

TIoObject::~TIoObject() = default;

void TIoObject::Assign(const TIoObject& source) {
    if (&source == this) return;
    const auto& mine = Fields();
    const auto& theirs = source.Fields();
    // Both lists being the same object means the same class, so positions match and no conversion
    // is needed.
    if (&mine == &theirs) {
        for (size_t i = 0; i < mine.size(); ++i) SetField(i, source.GetField(i));
        return;
    }
    // Records of another class: the fields of the same name.
    for (size_t i = 0; i < mine.size(); ++i) {
        int other = hostdetail::FindField(theirs, mine[i].Name);
        // A field without a counterpart in the source keeps its value.
        if (other >= 0)
            SetField(
                i, hostdetail::FieldAs(source.GetField(static_cast<size_t>(other)), mine[i].Type));
    }
}

void TIoObject::SaveToStream(TMemoryStream& stream) const {
    const auto& fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        TFieldValue value = GetField(i);
        switch (fields[i].Type) {
            case TFieldType::Text:
            case TFieldType::Blob:
                WriteBytes(stream, FieldToText(value));
                break;
            case TFieldType::Integer:
                // The stream keeps 32 bits of an integer; -1 becomes FF FF FF FF, and loading
                // restores the sign by casting through int32_t.
                WriteU32(stream, static_cast<uint32_t>(static_cast<int32_t>(FieldToInt(value))));
                break;
            case TFieldType::Float: {
                double number = FieldToFloat(value);
                uint64_t bits = 0;
                std::memcpy(&bits, &number, sizeof bits);
                // The low half goes first; LoadFromStream reads the halves in that order.
                WriteU32(stream, static_cast<uint32_t>(bits));
                WriteU32(stream, static_cast<uint32_t>(bits >> 32));
                break;
            }
        }
    }
}

void TIoObject::LoadFromStream(TMemoryStream& stream) {
    const auto& fields = Fields();
    const size_t start = stream.Position();
    // Values are collected here and set only once all have been read, so a short stream cannot
    // leave the record half loaded.
    std::vector<TFieldValue> values;
    values.reserve(fields.size());
    try {
        for (const TFieldDef& field : fields) {
            switch (field.Type) {
                case TFieldType::Text:
                case TFieldType::Blob:
                    values.emplace_back(ReadBytes(stream, field.Name));
                    break;
                case TFieldType::Integer:
                    values.emplace_back(int64_t{static_cast<int32_t>(ReadU32(stream, field.Name))});
                    break;
                case TFieldType::Float: {
                    uint64_t low = ReadU32(stream, field.Name);
                    uint64_t high = ReadU32(stream, field.Name);
                    uint64_t bits = low | high << 32;
                    double number = 0;
                    std::memcpy(&number, &bits, sizeof number);
                    values.emplace_back(number);
                    break;
                }
            }
        }
    } catch (const EStreamError&) {
        // The record stays as it was; the stream goes back to where the record began.
        stream.SetPosition(start);
        throw;
    }
    for (size_t i = 0; i < values.size(); ++i) SetField(i, values[i]);
}

// The action is ignored. The table inserts a record whose row is 0 and otherwise updates its row;
// its exceptions pass through to the caller.
bool TIoObject::Save(int /*action*/) {
    if (!OwnerTable) return false;
    return OwnerTable->SaveObject(this);
}
