#pragma once
// The items every benchmark of the data package works on, the same in each store.
#include <string>

#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "host/Utils.h"

namespace hostbench {

inline std::string CodeOf(int i) {
    return "C" + std::to_string(i);
}

// count items with codes C0, C1, ... written in one transaction.
inline void FillItems(TIoModule& doc, int count) {
    TIoTransaction transaction(&doc);
    TIoTable* table = doc.BaseInfoTable();
    for (int i = 0; i < count; ++i) {
        auto* item = static_cast<TBaseInfo*>(table->NewObject(""));
        item->ID = GenLiteGUID();
        item->PARENTID = "-1";
        item->SEQ = i + 1;
        item->Code = CodeOf(i);
        item->GroupNo = 1 + i % 3;
        item->Name = "项目名称 " + std::to_string(i);
        item->Content = "内容 " + std::to_string(i);
        item->ExtValue = "一\\二\\三";
        item->Unit = "km";
        item->Save(0);
    }
    transaction.Commit();
}

}  // namespace hostbench
