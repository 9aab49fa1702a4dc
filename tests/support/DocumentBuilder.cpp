/*
 * Collects rows and key/value pairs in memory and writes them to a fresh SQLite document only in
 * Open, which Build uses too. Each such call first deletes the file at the path, so a second call
 * starts the document anew. Both tables are filled within one transaction.
 */
#include "tests/support/DocumentBuilder.h"

#include <cstdio>

#include "host/IoTable.h"
#include "host/Utils.h"

namespace testsupport {

std::unique_ptr<TBaseInfo> MakeItem(const TItemRow& row) {
    auto result = std::make_unique<TBaseInfo>();
    TBaseInfo& item = *result;
    item.ID = row.ID.empty() ? GenLiteGUID() : row.ID;
    item.PARENTID = row.PARENTID;
    item.SEQ = row.SEQ;
    item.Code = row.Code;
    item.GroupNo = row.GroupNo;
    item.Name = row.Name;
    item.Content = row.Content;
    item.Kind = row.Kind;
    item.ExtValue = row.ExtValue;
    item.Blob.SetBytes(std::vector<uint8_t>(row.Blob.begin(), row.Blob.end()));
    item.Unit = row.Unit;
    item.RECORDID = row.RECORDID;
    item.Flag = row.Flag;
    return result;
}

TDocumentBuilder& TDocumentBuilder::Item(const TItemRow& row) {
    ItemList.push_back(row);
    return *this;
}

TDocumentBuilder& TDocumentBuilder::Items(const std::vector<TItemRow>& rows) {
    ItemList.insert(ItemList.end(), rows.begin(), rows.end());
    return *this;
}

TDocumentBuilder& TDocumentBuilder::Extra(const std::string& key, const std::string& value) {
    ExtraList.emplace_back(key, value);
    return *this;
}

std::unique_ptr<TIoModule> TDocumentBuilder::Open() const {
    // SQLite keeps -wal and -shm files beside a database; stale ones could be taken for part of
    // the new file. A file that is not there is no error.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((File + suffix).c_str());
    auto module = TIoModule::OpenDocument(File, true);
    TIoTransaction transaction(module.get());
    TIoTable* items = module->BaseInfoTable();
    for (const TItemRow& row : ItemList) items->InsertCopy(*MakeItem(row), 0);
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
    // The returned module is a temporary that dies at the end of this statement, before the path
    // is handed out.
    Open();
    return File;
}

}  // namespace testsupport
