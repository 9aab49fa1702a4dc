#pragma once
// The documents the opening benchmarks and the memory measurement open: `count` items, two
// fifths budget items (group 1), a fifth each characteristics (2) and calculation items (3),
// a fifth filing items (group 0, "Record" + number). In each group every fifth item is at
// the top level and the four after it are its children.
#include <memory>
#include <string>

#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "host/IoTable.h"

namespace benchdoc {

inline int GroupOf(int i) {
    const int slot = i % 10;
    return slot < 4 ? 1 : slot < 6 ? 2 : slot < 8 ? 3 : 0;
}

// Appends `count` items to the document's item table, in one transaction.
inline void AppendItems(TIoModule& doc, int count, const std::string& prefix = "B") {
    TIoTable* table = doc.BaseInfoTable();
    table->Open();
    int inGroup[4] = {0, 0, 0, 0};
    std::string parent[4];
    TIoTransaction transaction(&doc);
    for (int i = 0; i < count; ++i) {
        const int group = GroupOf(i);
        const int n = inGroup[group]++;
        auto* r = static_cast<TBaseInfo*>(table->NewObject(""));
        r->ID = prefix + std::to_string(i);
        r->Code = "C" + prefix + std::to_string(i);
        r->GroupNo = group;
        r->Name = "名称" + std::to_string(i);
        r->Content = "内容" + std::to_string(i);
        r->Kind = i % 7 == 0 ? 2 : 1;
        if (r->Kind == 2) r->ExtValue = "一类地区\\二类地区\\三类地区";
        r->Unit = i % 3 == 0 ? "km" : "";
        if (group == 0) {
            r->PARENTID = "-1";
            r->SEQ = n + 1;
            r->RECORDID = "Record" + std::to_string(n + 1);
        } else if (n % 5 == 0) {
            r->PARENTID = "-1";
            r->SEQ = n / 5 + 1;
            parent[group] = r->ID;
        } else {
            r->PARENTID = parent[group];
            r->SEQ = n % 5;
        }
        r->Flag = i % 11 == 0 ? 1 : 0;
        r->Save(0);
    }
    transaction.Commit();
}

// A new document file with `count` items.
inline void WriteDocument(const std::string& path, int count) {
    auto doc = TIoModule::OpenDocument(path, true);
    AppendItems(*doc, count);
}

}  // namespace benchdoc
