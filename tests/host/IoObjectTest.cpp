// The records' copy and stream form.
#include <gtest/gtest.h>

#include "host/BaseInfo.h"
#include "host/ProjectObjects.h"
#include "host/Utils.h"
#include "tests/support/DocumentBuilder.h"

namespace {

// Gives each field it sets its own value, so a field that a copy or stream form dropped or swapped
// shows up. The blob is built with an explicit length of 9 because it begins with a zero byte;
// without the length the literal would end there and the blob would be empty.
std::unique_ptr<TBaseInfo> FullItem() {
    return testsupport::MakeItem({.Code = "BZXX",
                                  .Content = "编制说明",
                                  .GroupNo = 3,
                                  .Name = "名称",
                                  .ID = "ID-1",
                                  .PARENTID = "-1",
                                  .SEQ = -7,
                                  .Kind = 2,
                                  .ExtValue = "一类\\二类",
                                  .Unit = "m²",
                                  .RECORDID = "Record12",
                                  .Flag = 6,
                                  .Blob = std::string("\0{\\rtf1}\xff", 9)});
}

void ExpectSameFields(const TIoObject& a, const TIoObject& b) {
    // Both records must share one field list, by address, or index i could mean different fields
    // in them. ASSERT_EQ returns from this helper only; the calling test goes on after a failure.
    ASSERT_EQ(&a.Fields(), &b.Fields());
    for (size_t i = 0; i < a.Fields().size(); ++i)
        EXPECT_EQ(a.GetField(i), b.GetField(i)) << a.Fields()[i].Name;
}

TEST(IoObjectTest, AssignCopiesEveryFieldAndNothingElse) {
    auto item = FullItem();
    TBaseInfo& source = *item;
    // The state is set here so the test can see that Assign leaves it alone.
    TBaseInfo target(nullptr, osFromFile);
    target.Assign(source);
    ExpectSameFields(source, target);
    EXPECT_EQ(target.State(), osFromFile);
    EXPECT_TRUE(target.Detached());
    source.Blob.Clear();
    EXPECT_EQ(target.Blob.Size(), 9u);  // an own copy of the bytes
}

TEST(IoObjectTest, StreamFormCarriesEveryFieldOfEveryRecordClass) {
    auto full = FullItem();
    TBaseInfo& item = *full;
    TProject project;
    project.ID = "P";
    project.Kind = 6;
    project.Quantity = 1.25;
    project.Tax = -3.5e10;
    // 0.1 has no exact binary form and the fields are compared for equality, so a stream form that
    // rounded would fail.
    project.OtherItemsCost = 0.1;
    TBQItem bq;
    bq.Code = "101-1";
    bq.Quantity = 42.125;
    bq.IndexText = "1.5;2.5";

    TMemoryStream stream;
    item.SaveToStream(stream);
    project.SaveToStream(stream);
    bq.SaveToStream(stream);
    // Writing leaves the position behind the last byte. The records carry on from one another, so
    // they must be loaded in the order they were saved, and nothing may remain afterwards.
    stream.SetPosition(0);
    TBaseInfo item2;
    TProject project2;
    TBQItem bq2;
    item2.LoadFromStream(stream);
    project2.LoadFromStream(stream);
    bq2.LoadFromStream(stream);
    EXPECT_EQ(stream.Remaining(), 0u);
    ExpectSameFields(item, item2);
    ExpectSameFields(project, project2);
    ExpectSameFields(bq, bq2);
}

TEST(IoObjectTest, ByteFormIsLittleEndianLengthsAndIntegers) {
    TExtraValue value;
    value.Key = "K";
    value.Value = "ab";
    TMemoryStream stream;
    value.SaveToStream(stream);
    // Each text is a four-byte length and then its bytes: 4 + 1 for "K" and 4 + 2 for "ab" make
    // the 11 bytes.
    EXPECT_EQ(stream.AsString(), std::string("\x01\0\0\0K\x02\0\0\0ab", 11));

    TBaseInfo item;
    item.SEQ = 0x01020304;
    TMemoryStream bytes;
    // An empty text still writes its four length bytes, so two of them put SEQ at offset 8.
    item.SaveToStream(bytes);
    // ID, PARENTID (empty texts) then SEQ.
    EXPECT_EQ(bytes.AsString().substr(8, 4), std::string("\x04\x03\x02\x01", 4));
}

TEST(IoObjectTest, AShortOrHostileStreamThrowsAndLeavesTheRecord) {
    TMemoryStream full;
    FullItem()->SaveToStream(full);
    const std::string bytes = full.AsString();
    // Cuts the record at each length short of the whole. A failed load is all or nothing: the
    // target keeps its fields and the stream goes back to where it stood.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        TBaseInfo target;
        target.Code = "KEEP";
        EXPECT_THROW(target.LoadFromStream(stream), EStreamError) << cut;
        EXPECT_EQ(target.Code, "KEEP");
        EXPECT_EQ(target.ID, "");
        EXPECT_EQ(stream.Position(), 0u);
    }
    // A length far beyond the data is refused before anything is allocated.
    TMemoryStream hostile(std::vector<uint8_t>{0xF0, 0xFF, 0xFF, 0xFF, 'x'});
    // Read with the low byte first, the length is 0xFFFFFFF0, while one byte follows it.
    TBaseInfo target;
    EXPECT_THROW(target.LoadFromStream(hostile), EStreamError);
}

TEST(IoObjectTest, MemoryStreamReadsWritesAndFiles) {
    TMemoryStream stream;
    stream.Write("abcdef", 6);
    stream.SetPosition(2);
    stream.Write("XY", 2);
    EXPECT_EQ(stream.AsString(), "abXYef");
    // A position past the end is held at the size, here 6.
    stream.SetPosition(100);
    EXPECT_EQ(stream.Position(), 6u);
    char buffer[8] = {};
    stream.SetPosition(4);
    // Read gives what is left, 2 of the 8 bytes asked for, and does not throw as a record's load
    // does.
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ef");

    std::string path = "/tmp/baseinfo-stream-" + GenLiteGUID();
    ASSERT_TRUE(stream.SaveToFile(path));
    TMemoryStream loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(loaded, stream);
    EXPECT_EQ(loaded.Position(), 0u);
    std::remove(path.c_str());
    EXPECT_FALSE(loaded.LoadFromFile(path));
    EXPECT_FALSE(stream.SaveToFile("/nonexistent-folder/x"));
}

}  // namespace
