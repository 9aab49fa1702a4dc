#include "records/TemplateFile.h"

#include "host/Utils.h"

void ReadTemplateRecords(TMemoryStream& stream, std::vector<std::unique_ptr<TBaseInfo>>& records) {
    const int32_t count = IntFromStream(stream);
    // No reserve(count): the count is only what the file claims. Each record reads at least
    // one byte or raises, so the loop ends with the data.
    for (int32_t i = 0; i < count; ++i) {
        auto record = std::make_unique<TBaseInfo>(nullptr, osFromFile);
        record->LoadFromStream(stream);
        records.push_back(std::move(record));
    }
}

void WriteTemplateRecords(TMemoryStream& stream, const std::vector<const TBaseInfo*>& records) {
    IntToStream(stream, static_cast<int32_t>(records.size()));
    for (const TBaseInfo* record : records) record->SaveToStream(stream);
}
