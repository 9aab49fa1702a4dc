#pragma once
// A change of many rows of the item table, stored in one transaction of its document: all
// rows or none, and one commit instead of one per row.
#include <optional>

#include "host/IoModule.h"
#include "host/IoTable.h"

class TBulkChange {
public:
    explicit TBulkChange(TIoTable* table) {
        if (table && table->Module()) Transaction.emplace(table->Module());
    }
    // Without it the change is rolled back when the object goes (an error passed through).
    void Done() {
        if (Transaction) Transaction->Commit();
    }

private:
    std::optional<TIoTransaction> Transaction;
};
