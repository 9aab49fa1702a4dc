#pragma once
// Builds a real document (an SQLite file made by the host runtime) with given items.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/BaseInfo.h"
#include "host/IoModule.h"

namespace testsupport {

// One information item; fields left out keep these defaults. An empty ID gets a fresh one.
struct TItemSpec {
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
std::unique_ptr<TBaseInfo> MakeItem(const TItemSpec& spec);

class TDocumentBuilder {
public:
    // path: the document file to write; an existing file there is replaced.
    explicit TDocumentBuilder(std::string path) : File(std::move(path)) {}

    TDocumentBuilder& Item(const TItemSpec& spec);
    TDocumentBuilder& Items(const std::vector<TItemSpec>& specs);
    TDocumentBuilder& Extra(const std::string& key, const std::string& value);

    // Writes the document, closes it and returns its path.
    std::string Build() const;
    // Writes the document and returns it open.
    std::unique_ptr<TIoModule> Open() const;

private:
    std::string File{};
    std::vector<TItemSpec> ItemList;
    std::vector<std::pair<std::string, std::string>> ExtraList;
};

}  // namespace testsupport
