/*
 * Keeps a store's nested transactions and the record snapshots of its attached tables in step.
 * Begin, Commit and Rollback call the store's virtual step for the level, then walk the tables and
 * move the level count. A store that fails to begin leaves the count and the snapshots as they
 * were.
 */
#include "host/detail/Store.h"

#include <algorithm>
#include <exception>

#include "host/HostError.h"
#include "host/detail/TableImpl.h"

TIoConnection::~TIoConnection() {
    DisconnectTables();
}

void TIoConnection::DisconnectTables() {
    for (TIoTable::Impl* table : Tables) table->Disconnect();
    Tables.clear();
}

void TIoConnection::Attach(TIoTable::Impl* table) {
    if (std::find(Tables.begin(), Tables.end(), table) == Tables.end()) Tables.push_back(table);
}

void TIoConnection::Detach(TIoTable::Impl* table) {
    Tables.erase(std::remove(Tables.begin(), Tables.end(), table), Tables.end());
}

void TIoConnection::Begin() {
    BeginLevel(Level + 1);
    ++Level;
    for (TIoTable::Impl* table : Tables) table->PushSnapshot();
}

void TIoConnection::Commit() {
    if (Level == 0) throw EHostError("commit without a transaction");
    // If the store throws here, the level stays open with its snapshots, so Rollback can still
    // bring the records back.
    CommitLevel(Level);
    for (TIoTable::Impl* table : Tables) table->DropSnapshot();
    --Level;
}

void TIoConnection::Rollback() {
    if (Level == 0) throw EHostError("rollback without a transaction");
    // The records go back whatever the store says; its failure is told afterwards.
    std::exception_ptr failure;
    try {
        RollbackLevel(Level);
    } catch (...) {
        failure = std::current_exception();
    }
    for (TIoTable::Impl* table : Tables) table->RestoreSnapshot();
    --Level;
    if (failure) std::rethrow_exception(failure);
}
