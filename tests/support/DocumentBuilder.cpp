#include "tests/support/DocumentBuilder.h"

#include <cstdio>

#include "host/IoTable.h"
#include "host/Utils.h"

namespace testsupport {

std::unique_ptr<TBaseInfo> MakeItem(const TItemSpec& spec) {
    auto result = std::make_unique<TBaseInfo>();
    TBaseInfo& item = *result;
    item.ID = spec.ID.empty() ? GenLiteGUID() : spec.ID;
    item.PARENTID = spec.PARENTID;
    item.SEQ = spec.SEQ;
    item.Code = spec.Code;
    item.GroupNo = spec.GroupNo;
    item.Name = spec.Name;
    item.Content = spec.Content;
    item.Kind = spec.Kind;
    item.ExtValue = spec.ExtValue;
    item.Blob.SetBytes(std::vector<uint8_t>(spec.Blob.begin(), spec.Blob.end()));
    item.Unit = spec.Unit;
    item.RECORDID = spec.RECORDID;
    item.Flag = spec.Flag;
    return result;
}

TDocumentBuilder& TDocumentBuilder::Item(const TItemSpec& spec) {
    ItemList.push_back(spec);
    return *this;
}

TDocumentBuilder& TDocumentBuilder::Items(const std::vector<TItemSpec>& specs) {
    ItemList.insert(ItemList.end(), specs.begin(), specs.end());
    return *this;
}

TDocumentBuilder& TDocumentBuilder::Extra(const std::string& key, const std::string& value) {
    ExtraList.emplace_back(key, value);
    return *this;
}

std::unique_ptr<TIoModule> TDocumentBuilder::Open() const {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((File + suffix).c_str());
    auto module = TIoModule::OpenDocument(File, true);
    TIoTransaction transaction(module.get());
    TIoTable* items = module->BaseInfoTable();
    for (const TItemSpec& spec : ItemList) items->InsertCopy(*MakeItem(spec), 0);
    TIoTable* extras = module->ExtraValueTable();
    for (const auto& [key, value] : ExtraList) {
        auto* record = static_cast<TExtraValue*>(extras->NewObject(key));
        record->Value = value;
        record->Save(0);
    }
    transaction.Commit();
    return module;
}

std::string TDocumentBuilder::Build() const {
    Open();
    return File;
}

}  // namespace testsupport
