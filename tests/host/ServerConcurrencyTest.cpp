// Several programs on one server document at once, as separate processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "host/HostError.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "tests/host/ChildProcess.h"
#include "tests/host/StoreParam.h"
#include "tests/support/DocumentBuilder.h"

using hosttest::ExitOf;
using hosttest::Spawn;
using hosttest::TStore;
using hosttest::TStoreDocs;
using testsupport::TDocumentBuilder;

namespace {

bool IsConflict(const EHostError& error) {
    return std::string(error.what()).find("changed by another user") != std::string::npos;
}

class ServerConcurrencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (hosttest::ServerUri().empty()) BASEINFO_WITHOUT_SERVER();
    }
    TStoreDocs Docs{TStore::Server};
};

TEST_F(ServerConcurrencyTest, TwoProgramsCountingOnOneItemLoseNoCommittedWrite) {
    const std::string name =
        TDocumentBuilder(Docs.Name("count")).Item({.Code = "N", .Content = "0"}).Build();
    constexpr int kRounds = 25;
    auto counter = [&](int who) {
        return [&, who] {
            int conflicts = 0;
            for (int done = 0; done < kRounds;) {
                if (conflicts > 50 * kRounds) return 3;  // bounded: never spins for ever
                auto doc = TIoModule::OpenDocument(name);
                TBaseInfoTable* table = doc->BaseInfoTable();
                int value = std::stoi(table->GetInfo("N"));
                try {
                    if (!table->SetInfo("N", std::to_string(value + 1))) return 4;
                    if (!table->SetInfo("P" + std::to_string(who), std::to_string(done + 1)))
                        return 4;
                    ++done;
                } catch (const EHostError& error) {
                    if (!IsConflict(error)) return 5;
                    ++conflicts;  // read again and retry
                }
            }
            return 0;
        };
    };
    pid_t first = Spawn(counter(1));
    pid_t second = Spawn(counter(2));
    EXPECT_EQ(ExitOf(first), 0);
    EXPECT_EQ(ExitOf(second), 0);
    auto doc = TIoModule::OpenDocument(name);
    EXPECT_EQ(doc->BaseInfoTable()->GetInfo("N"), std::to_string(2 * kRounds));
    EXPECT_EQ(doc->BaseInfoTable()->GetInfo("P1"), std::to_string(kRounds));
    EXPECT_EQ(doc->BaseInfoTable()->GetInfo("P2"), std::to_string(kRounds));
}

TEST_F(ServerConcurrencyTest, AProgramKilledDuringABulkChangeLeavesTheDocumentAsBefore) {
    std::vector<testsupport::TItemRow> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back({.Code = "C" + std::to_string(i), .Content = "before"});
    const std::string name = TDocumentBuilder(Docs.Name("killed")).Items(rows).Build();

    for (bool finish : {false, true}) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = Spawn([&] {
            close(ready[0]);
            auto doc = TIoModule::OpenDocument(name);
            TBaseInfoTable* table = doc->BaseInfoTable();
            TIoTransaction transaction(doc.get());
            int written = 0;
            for (table->MoveFirst(); !table->Eof(); table->MoveNext()) {
                auto* item = static_cast<TBaseInfo*>(table->GetCurObject());
                item->Content = "after";
                if (!item->Save(0)) return 4;
                if (++written == 100 && !finish) {
                    (void)!write(ready[1], "1", 1);
                    pause();  // killed here, half-way
                }
            }
            transaction.Commit();
            return 0;
        });
        close(ready[1]);
        if (!finish) {
            char answer = 0;
            ASSERT_EQ(read(ready[0], &answer, 1), 1);
            kill(child, SIGKILL);
            EXPECT_EQ(ExitOf(child), -1);
        } else {
            EXPECT_EQ(ExitOf(child), 0);
        }
        close(ready[0]);
        EXPECT_EQ(Docs.CountRows(name, "Content = 'after'"), finish ? 200 : 0) << finish;
        EXPECT_EQ(Docs.CountRows(name), 200);
    }
}

}  // namespace
