// "ExportExcel.Dll" as the module calls it: loaded by path, handed the indicator tree grid.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "exportexcel/ExportExcelApi.h"
#include "platform/Framework.h"
#include "platform/TreeList.h"
#include "tests/exportexcel/XlsReaders.h"

namespace {
namespace fs = std::filesystem;
using namespace xlstest;
using platform::TAlignment;
using platform::TTreeList;
using platform::TTreeListNode;

// Fixture that loads the export library once, on the first SetUp, and keeps it in static members
// for the tests after it. The tree is made anew for every test, so columns and nodes never carry
// over. A test fills tree_, passes it to the loaded function as a raw pointer and then reads the
// written file back with the outside readers.
class ExportExcelDll : public testing::Test {
protected:
    // Once the library is closed export_ would point into unmapped code, so both statics are
    // cleared together; a further SetUp would then load the library again.
    static void TearDownTestSuite() {
        if (handle_) ::dlclose(handle_);
        handle_ = nullptr;
        export_ = nullptr;
    }
    // Loaded in SetUp, not SetUpTestSuite: a failure there would be reported as skipped tests.
    void SetUp() override {
        // Comes before the tree is created below, on every SetUp and not just the one that loads
        // the library.
        platform::TApplication::ensureQtApp();
        if (!export_) {
            // An unset or empty environment variable falls back to the BASEINFO_BIN_DIR known at
            // build time.
            const char* env = std::getenv("BASEINFO_BIN_DIR");
            const std::string bin = env && *env ? env : BASEINFO_BIN_DIR;
            const std::string path = bin + "/" + kExportExcelLibraryName;
            // RTLD_NOW makes an unresolved symbol fail here, where dlerror can explain it, and not
            // in the middle of an export. RTLD_LOCAL keeps the library's symbols from serving
            // libraries loaded later.
            handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(handle_, nullptr) << ::dlerror();
            export_ = reinterpret_cast<ExportTreeListToExcelFn>(
                ::dlsym(handle_, kExportExcelFunctionName));
        }
        // Also catches a library that loads but lacks the function: dlsym then gives null and the
        // test body is not run.
        ASSERT_NE(export_, nullptr);
        tree_ = std::make_unique<TTreeList>(nullptr);
    }

    // The indicator page's columns: captions, widths, alignment; 6, 7, 11 and 12 hidden.
    void indicatorColumns() {
        // The order of the entries fixes the column numbers used by fill and by the expected
        // cells. From index 5 on all are right-aligned, which the round trip checks with c >= 5.
        struct Def {
            const char* caption;
            int width;
            bool right;
        };
        const Def defs[13] = {{"序号", 61, false},
                              {"编码", 69, false},
                              {"项目名称", 261, false},
                              {"特征描述", 155, false},
                              {"单位", 69, false},
                              {"工程量", 89, true},
                              {"平方米造价", 89, true},
                              {"单方造价", 88, true},
                              {"合价", 92, true},
                              {"技术经济指标", 90, true},
                              {"当期指数", 71, true},
                              {"审核指数", 100, true},
                              {"标准项目指标现值", 100, true}};
        for (const Def& d : defs) {
            auto* c = tree_->createColumn();
            c->setCaption(d.caption);
            c->setWidth(d.width);
            c->setAlignment(d.right ? TAlignment::Right : TAlignment::Left);
        }
        // Hidden columns are still exported: the file has 13 columns, and these four carry the
        // hidden flag.
        for (int c : {6, 7, 11, 12}) tree_->column(c)->setVisible(false);
    }

    // An item row filled the way the indicator page fills it.
    static void fill(TTreeListNode* n, const std::string& seq, const std::string& code,
                     const std::string& name, double qty, double total, const std::string& index) {
        // With qty 3 and total 10, column 5 gets the text "3.000", column 7 gets 3.333..., column
        // 8 gets 10 and column 9 gets 3.33. A zero qty or total leaves its dependent columns
        // unset, so the export has empty cells there.
        n->setText(0, seq);
        n->setText(1, code);
        n->setText(2, name);
        n->setText(3, "特征" + code);
        n->setText(4, "m³");
        if (total != 0) n->setFloat(8, total);
        if (qty != 0) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.3f", qty);
            n->setText(5, buf);
            n->setFloat(7, total / qty);
        }
        // The cast drops what lies beyond two decimals instead of rounding: 10 / 3 * 100 is
        // 333.33..., cut to 333, giving 3.33.
        if (qty != 0 && total != 0) n->setFloat(9, static_cast<long>(total / qty * 100) / 100.0);
        n->setFloat(6, qty);
        n->setText(10, index);
        n->setText(11, "");
        n->setFloat(12, 0);
    }

    // The temporary string lives until the call returns, so the function may use the pointer
    // during the call.
    bool exportTo(const fs::path& file, std::int32_t flag = 0) {
        return export_(file.string().c_str(), tree_.get(), flag);
    }

    static inline void* handle_ = nullptr;
    static inline ExportTreeListToExcelFn export_ = nullptr;
    std::unique_ptr<TTreeList> tree_;
};

TEST_F(ExportExcelDll, IndicatorTreeRoundTrips) {
    indicatorColumns();
    // Rows in the file follow the tree from top to bottom, each parent before its children: 1,
    // 1.1, 1.1.1, 1.1.2, 1.2, 2. Below the caption row these are rows 1 to 6.
    tree_->beginUpdate();
    auto* a = tree_->add();
    fill(a, "1", "100", "路基工程", 2.5, 1000, "1.1");
    auto* a1 = a->addChild();
    fill(a1, "1.1", "101", "挖方", 3, 10, "");
    auto* a11 = a1->addChild();
    fill(a11, "1.1.1", "101-1", "挖土方\n运距1km", 0, 0, "0.95");
    fill(a1->addChild(), "1.1.2", "101-2", "挖石方", 1, 5.5, "007");
    fill(a->addChild(), "1.2", "102", "填方", 4, 100, "1.05");
    auto* b = tree_->add();
    fill(b, "2", "200", "桥梁涵洞", 0.5, 250.75, "x");
    // Replaces the 0 that fill stored, so row 6 must show 42 where row 1 keeps 0.
    b->setInt(12, 42);
    tree_->endUpdate();

    TempDir dir;
    const fs::path file = dir / "某路段-技术经济指标.XLS";
    ASSERT_TRUE(exportTo(file));
    // A leftover temporary file would show up here as a second entry.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"某路段-技术经济指标.XLS"});

    const XlrdBook read = readWithXlrd(file);
    ASSERT_TRUE(read.ok) << read.error;
    const XlrdSheet& s = read.sheets.at(0);
    // The sheet is named after the file, without its extension.
    EXPECT_EQ(s.name, "某路段-技术经济指标");
    ASSERT_EQ(s.nrows, 7);
    ASSERT_EQ(s.ncols, 13);
    for (int c = 0; c < 13; ++c) {
        EXPECT_EQ(s.cell(0, c).value, tree_->column(c)->caption());
        EXPECT_TRUE(s.cell(0, c).bold);
        EXPECT_EQ(s.columns.at(c).hidden, !tree_->column(c)->visible()) << c;
        // 3 is right-aligned and 1 is left-aligned.
        EXPECT_EQ(s.cell(0, c).horizontal, c >= 5 ? 3 : 1) << c;
    }
    EXPECT_EQ(s.columns.at(2).width, 9545);  // 261 pixels

    // The caption row comes first with level 0; the others have the depth of their node.
    const int levels[7] = {0, 0, 1, 2, 2, 1, 0};
    for (int r = 0; r < 7; ++r) EXPECT_EQ(s.rows.at(r).outlineLevel, levels[r]) << r;

    // Text in column 5 or 10 that reads as a number becomes one and keeps its decimals as the
    // format: "2.500" gives 2.5 with 0.000. "007" stays text, since a number would lose its zeros,
    // and so do the sequence numbers and codes.
    const std::vector<XlrdExpect> cells = {
        {1, 0, "text", "1", "General"},
        {3, 0, "text", "1.1.1", "General"},
        {1, 1, "text", "100", "General"},
        {3, 2, "text", "挖土方\n运距1km", "General"},
        {1, 5, "number", "2.5", "0.000"},
        {1, 6, "number", "2.5", "General"},
        {2, 7, "number", "3.3333333333333335", "General"},
        {1, 8, "number", "1000", "General"},
        {2, 9, "number", "3.33", "General"},
        {1, 10, "number", "1.1", "0.0"},
        {3, 10, "number", "0.95", "0.00"},
        {4, 10, "text", "007", "General"},
        {6, 10, "text", "x", "General"},
        {2, 10, "empty", "", ""},
        {3, 5, "empty", "", ""},
        {6, 12, "number", "42", "General"},
        {1, 12, "number", "0", "General"},
    };
    expectCells(s, cells);

    std::string error;
    const auto rows = convertWithLibreOffice(file, error);
    ASSERT_EQ(rows.size(), 7u) << error;
    // These are the values as displayed, so column 5 shows "2.500" while column 6, the same
    // quantity without a format, shows "2.5".
    const std::vector<std::string> first = {"1",     "100", "路基工程", "特征100", "m³",
                                            "2.500", "2.5", "400",      "1000",    "400",
                                            "1.1",   "",    "0"};
    EXPECT_EQ(rows[1], first);
    EXPECT_EQ(rows[3][2], "挖土方\n运距1km");
    EXPECT_EQ(rows[3][10], "0.95");
    EXPECT_EQ(rows[4][10], "007");
    EXPECT_EQ(rows[6][5], "0.500");

    // LibreOffice folds the rows as the tree does: a group below "1" holding one below "1.1".
    const std::string ods = convertWithLibreOfficeTo(file, "fods", "fods", error);
    ASSERT_FALSE(ods.empty()) << error;
    // The character before the name tells an opening tag ('<') from a closing one ('/'), and 21 is
    // the length of the name searched for. The depth runs 1, 2, 1, 0: rows 2 to 5 form the outer
    // group and rows 3 and 4 the inner one.
    int depth = 0, maxDepth = 0, groups = 0;
    for (std::size_t at = 0; (at = ods.find("table:table-row-group", at)) != std::string::npos;
         at += 21) {
        if (ods[at - 1] == '<') {
            ++groups;
            maxDepth = std::max(maxDepth, ++depth);
        } else if (ods[at - 1] == '/') {
            --depth;
        }
    }
    EXPECT_EQ(groups, 2);
    EXPECT_EQ(maxDepth, 2);
}

TEST_F(ExportExcelDll, RefusedCallsWriteNothing) {
    indicatorColumns();
    fill(tree_->add(), "1", "1", "名称", 1, 1, "");
    TempDir dir;
    // Serves as the parent in a path that cannot exist, and as the sole entry that must remain at
    // the end.
    std::ofstream(dir / "plain") << "x";
    EXPECT_FALSE(export_(nullptr, tree_.get(), 0));
    EXPECT_FALSE(export_("", tree_.get(), 0));
    EXPECT_FALSE(export_((dir / "a.xls").string().c_str(), nullptr, 0));
    EXPECT_FALSE(exportTo(dir / "plain" / "a.xls"));  // the folder is a regular file
    EXPECT_FALSE(exportTo(dir / "missing" / "a.xls"));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain"});
}

TEST_F(ExportExcelDll, TreeBeyondRowLimitFailsAndKeepsOldFile) {
    tree_->createColumn()->setCaption("序号");
    tree_->beginUpdate();
    // With the caption row this makes 65,537 rows, one more than the sheet can hold.
    for (int i = 0; i < 65536; ++i) tree_->add()->setInt(0, i);
    tree_->endUpdate();
    TempDir dir;
    const fs::path file = dir / "big.xls";
    std::ofstream(file) << "old";
    EXPECT_FALSE(exportTo(file));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"big.xls"});
    EXPECT_EQ(fs::file_size(file), 3u);

    // One row less fits: 65,535 nodes and the caption row.
    tree_->deleteNode(tree_->item(tree_->count() - 1));
    ASSERT_TRUE(exportTo(file));
    const XlrdBook read = readWithXlrd(file);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.sheets.at(0).nrows, 65536);
    // Node i lies in row i + 1, so the last row, 65535, holds 65534.
    const XlrdCell& last = read.sheets.at(0).cell(65535, 0);
    EXPECT_EQ(last.kind, "number");
    EXPECT_EQ(std::stod(last.value), 65534);
}

}  // namespace
