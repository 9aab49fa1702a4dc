#pragma once
// Builds a real document (an SQLite file made by the host runtime) with given items.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/BaseInfo.h"
#include "host/IoModule.h"

namespace testsupport {

// One row of the document's item table; fields left out keep these defaults. An empty ID
// gets a fresh one.
struct TItemRow {
    std::string Code{};
    std::string Content{};
    int GroupNo = 1;
    std::string Name{};
    std::string ID{};
    std::string PARENTID = "-1";
    int SEQ = 1;
    int Kind = 0;
    std::string ExtValue{};
    std::string Unit{};
    std::string RECORDID{};
    int Flag = 0;
    std::string Blob{};
};

// The item as a detached record.
std::unique_ptr<TBaseInfo> MakeItem(const TItemRow& row);

class TDocumentBuilder {
public:
    // path: the document file to write; an existing file there is replaced.
    explicit TDocumentBuilder(std::string path) : File(std::move(path)) {}

    TDocumentBuilder& Item(const TItemRow& row);
    TDocumentBuilder& Items(const std::vector<TItemRow>& rows);
    TDocumentBuilder& Extra(const std::string& key, const std::string& value);

    // Writes the document, closes it and returns its path.
    std::string Build() const;
    // Writes the document and returns it open.
    std::unique_ptr<TIoModule> Open() const;

private:
    std::string File{};
    std::vector<TItemRow> ItemList;
    std::vector<std::pair<std::string, std::string>> ExtraList;
};

}  // namespace testsupport
