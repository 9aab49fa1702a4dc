// A template merge while other programs write the same document, as separate processes: the
// merge is done again on a conflict, and no write another program committed is ever lost.
#include <sys/wait.h>
#include <unistd.h>

#include "host/HostError.h"
#include "tests/host/ChildProcess.h"
#include "tests/records/RecordsFixture.h"

using namespace recordstest;
using hosttest::Spawn;

namespace {

class TemplateRaceTest : public RecordsTest {
protected:
    // The whole merge, or the replacement of group 2 alone (whose items the writers count).
    void RaceAgainstWriters(bool whole);
};

void TemplateRaceTest::RaceAgainstWriters(bool whole) {
    constexpr int kWriters = 2, kRounds = 30, kMaxMerges = 2000;
    const int writersGroup = whole ? 1 : 2;
    std::vector<Item> shape;
    for (int w = 1; w <= kWriters; ++w)
        Add({.Code = "W" + std::to_string(w), .Group = writersGroup, .Content = "0"});
    for (int i = 0; i < 40; ++i) {
        const std::string code = "F" + std::to_string(i);
        Add({.Code = code, .Group = 1 + 2 * (i % 2), .Content = "v" + std::to_string(i)});
        shape.push_back({.Code = code, .Group = 1 + 2 * (i % 2), .Id = "T" + code});
    }
    for (int w = 1; w <= kWriters; ++w)
        shape.push_back({.Code = "W" + std::to_string(w),
                         .Group = writersGroup,
                         .Id = "TW" + std::to_string(w)});

    // Each writer counts its own item up, reading the document anew before each write: what
    // it reads must be what it committed last.
    const std::string name = DocumentName;
    auto writer = [name](int who) {
        return [name, who] {
            const std::string code = "W" + std::to_string(who);
            int tries = 0;
            for (int done = 0; done < kRounds;) {
                if (++tries > 100 * kRounds) return 3;  // bounded: never spins for ever
                try {
                    auto doc = TIoModule::OpenDocument(name);
                    TBaseInfoTable* table = doc->BaseInfoTable();
                    if (table->GetInfo(code) != std::to_string(done)) return 6;  // lost
                    // False: the merge gave the item a new row since the read.
                    if (table->SetInfo(code, std::to_string(done + 1))) ++done;
                } catch (const EDocumentConflict&) {
                    // read again and write again
                } catch (const EHostError&) {
                    // a file busy with the merge's write: read again and write again
                }
            }
            return 0;
        };
    };
    std::vector<pid_t> writers;
    for (int w = 1; w <= kWriters; ++w) writers.push_back(Spawn(writer(w)));

    // Meanwhile the document is merged with two templates in turn, each giving every item a
    // new name, so that every merge writes.
    int merges = 0, givenUp = 0, running = kWriters;
    std::string shapedAs;
    std::vector<int> exits;
    for (int round = 0; running > 0 && round < kMaxMerges; ++round) {
        const std::string label = round % 2 ? "乙" : "甲";
        Man->TemplateList.clear();
        for (Item item : shape) {
            item.Name = label + item.Code;
            Man->TemplateList.push_back(TemplateRecord(item));
        }
        try {
            Man->ApplyTemplateList(whole, whole ? 0 : writersGroup);
            ++merges;
            shapedAs = label;
        } catch (const EDocumentConflict& conflict) {
            ++givenUp;  // three conflicts in a row: the merge gives up, nothing half-done
            EXPECT_NE(std::string(conflict.what()).find("changed by another user"),
                      std::string::npos);
        }
        usleep(2000);  // the writers' turn
        for (pid_t& pid : writers) {
            int status = 0;
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                exits.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
                pid = 0;
                --running;
            }
        }
    }
    for (pid_t pid : writers) {
        if (pid <= 0) continue;
        int status = 0;
        waitpid(pid, &status, 0);
        exits.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    EXPECT_EQ(exits, std::vector<int>(kWriters, 0))
        << "6: a writer read a value older than its own";
    EXPECT_GT(merges, 0) << givenUp << " merges gave up";
    EXPECT_FALSE(Document->InTransaction());

    auto again = TIoModule::OpenDocument(DocumentName);
    TBaseInfoTable& stored = *again->BaseInfoTable();
    for (int w = 1; w <= kWriters; ++w)
        EXPECT_EQ(stored.GetInfo("W" + std::to_string(w)), std::to_string(kRounds)) << w;
    // The last merge that went through shaped the document, and kept every value; no item
    // is there twice.
    std::vector<std::string> names;
    ForEachItem(stored, [&](const TBaseInfo& r) {
        if (whole || r.GroupNo == writersGroup) {
            EXPECT_EQ(r.Name, shapedAs + r.Code);
        }
        names.push_back(r.Code);
    });
    const size_t itemsKept = whole ? shape.size() : 40 + kWriters;
    EXPECT_EQ(names.size(), itemsKept);
    EXPECT_EQ(stored.GetInfo("F7"), "v7");
}

TEST_P(TemplateRaceTest, AMergeRacingOtherWritersLosesNoCommittedWrite) {
    RaceAgainstWriters(true);
}

// The old items of a group go before the template's come in: a removal refused by another
// user's change is done again, not passed over, so no item is left there twice.
TEST_P(TemplateRaceTest, AGroupReplacementRacingOtherWritersLosesNoWriteAndDoublesNoItem) {
    RaceAgainstWriters(false);
}

RECORDS_ON_BOTH_STORES(TemplateRaceTest);

}  // namespace
