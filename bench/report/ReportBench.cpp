// The printed report of the benchmark documents (2,500 to 100,000 items): a table per
// information tree, a row per item with its number, name and content, as `TReport` lays it
// out and writes it as PDF. Beside it a floor that paints the same pages of the same text
// straight onto a QPdfWriter: the same fonts, the header row and the rules on every page, the
// rows at one fixed height, the page numbers; no layout of the text and no text-layer mending.
// Both report their pages and the time a page.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/open/BenchDocument.h"
#include "bench/support/RawRows.h"
#include "platform/report/Report.h"
#include "tests/support/TempDir.h"

namespace {

// Times the printing of a document's information trees, once through the report class and once
// through a hand-painted floor. A document of the asked size is written to a shared temporary
// folder, read back through SQLite and split into one table per tree; the result is kept by size,
// so both benchmarks print the same tables. Each iteration writes a whole PDF, and after the loop
// the page count is read out of the last file and turned into the counters. The application object
// in main must exist before a benchmark touches fonts or painters.
testsupport::TTempDir& Dir() {
    static testsupport::TTempDir dir;
    return dir;
}

struct TTree {
    std::string Heading;
    platform::TReportTable Table;
};

// The trees of a benchmark document of `count` items, read back from the file: the budget,
// characteristics, calculation and filing items, each tree's rows depth first (as the items
// were made), top items at level 0.
const std::vector<TTree>& Trees(int count) {
    // Kept for the life of the process. Map nodes do not move, so a reference handed out for 2,500
    // items stays good when the entry for 10,000 is added.
    static std::map<int, std::vector<TTree>> built;
    if (auto it = built.find(count); it != built.end()) return it->second;
    const std::string path = Dir().File("report-" + std::to_string(count) + ".db");
    benchdoc::WriteDocument(path, count);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::vector<benchraw::TRawItem> items = benchraw::ReadItems(db);
    sqlite3_close(db);
    std::vector<TTree> trees;
    const std::map<int, std::string> headings = {
        {1, "预算信息"}, {2, "工程特征"}, {3, "计算信息"}, {0, "备案信息"}};
    // This is the order of the tables in the report, with group 0 last. Each pass filters the full
    // item list, so the rows of a tree keep their order from the file.
    for (int group : {1, 2, 3, 0}) {
        TTree tree{headings.at(group), {}};
        tree.Table.Captions = {"序号", "名称", "内容"};
        tree.Table.Widths = {60, 200, 300};
        tree.Table.RightAligned = {false, false, false};
        for (const auto& item : items)
            if (item.GroupNo == group) {
                tree.Table.Rows.push_back({std::to_string(item.SEQ), item.Name, item.Content});
                // Pushed together with its row, because Levels is read by row index. Any parent
                // other than "-1" gives level 1, however deep the item lies.
                tree.Table.Levels.push_back(item.PARENTID == "-1" ? 0 : 1);
            }
        trees.push_back(std::move(tree));
    }
    return built[count] = std::move(trees);
}

// Searches the bytes for the last "/Count " instead of parsing the PDF: for "/Count 84" and a line
// end, the 7 characters of the key are skipped, the text up to the line end is taken and 84 comes
// back. A file that cannot be opened or has no such key gives 0.
int PdfPages(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray pdf = file.readAll();
    const qsizetype at = pdf.lastIndexOf("/Count ");
    return at < 0 ? 0 : pdf.mid(at + 7, 12).split('\n').value(0).trimmed().toInt();
}

void ReportCounters(benchmark::State& state, int pages) {
    state.counters["pages"] = pages;
    // Pages times iterations, divided by the time and then inverted, leaves the seconds for one
    // page: 100 pages, 3 iterations and 6 s give 6 / 300 = 0.02.
    state.counters["a_page"] = benchmark::Counter(
        pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Report(benchmark::State& state) {
    // Fetched before the loop, so building the document is not timed.
    const auto& trees = Trees(static_cast<int>(state.range(0)));
    const std::string path = Dir().File("report.pdf");
    for (auto _ : state) {
        platform::TReport report("基本信息");
        report.addTitleLine("基本信息");
        for (const TTree& tree : trees) {
            report.addHeading(tree.Heading);
            report.addTable(tree.Table);
        }
        if (!report.writePdf(path)) state.SkipWithError("the report was not written");
    }
    ReportCounters(state, PdfPages(path));
}

QFont FloorFont(double points, bool bold = false) {
    QFont font;
    QStringList families;
    // Only installed families are listed, the preferred one first.
    for (const QString& family :
         {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")})
        if (QFontDatabase::families().contains(family)) families << family;
    font.setFamilies(families);
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void BM_ReportFloor(benchmark::State& state) {
    const auto& trees = Trees(static_cast<int>(state.range(0)));
    const std::string path = Dir().File("floor.pdf");
    const QFont title = FloorFont(16, true), heading = FloorFont(13, true),
                head = FloorFont(9.5, true), body = FloorFont(9.5), foot = FloorFont(9);
    const QStringList captions = {QStringLiteral("序号"), QStringLiteral("名称"),
                                  QStringLiteral("内容")};
    // Column edges in units of 1/96 inch: the columns are 60, 200 and 408 wide. A4 less two 15 mm
    // margins is 180 mm, about 680 units, so the last edge stays on the page.
    const std::vector<double> xs = {0, 60, 260, 668};
    const double row = QFontMetricsF(body).height() + 7, band = 28;
    for (auto _ : state) {
        QPdfWriter writer(QString::fromStdString(path));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        // Declared after the writer, so it is destroyed first and ends the PDF while the writer
        // still exists. That happens inside the iteration, so the file is complete when its pages
        // are counted.
        QPainter painter(&writer);
        const double scale = writer.logicalDpiX() / 96.0;
        const QRectF page = writer.pageLayout().paintRectPixels(writer.logicalDpiX());
        // The page is about 1009 units high inside its margins; less the footer's band, about 981
        // are left for rows.
        const double height = page.height() / scale - band, width = page.width() / scale;
        painter.scale(scale, scale);
        // Walked twice: to count the pages, then to paint them.
        int pages = 0;
        // Both passes must move y and n by the same steps. `paint` may guard drawing but nothing
        // that changes the two, or the total in the footers would not match the pages painted.
        const auto walk = [&](bool paint) {
            int n = 1;
            double y = 0, top = 0;
            QList<QLineF> rules;
            const auto headerRow = [&] {
                if (paint) {
                    painter.fillRect(QRectF(0, y, xs.back(), row), QColor(0xE8, 0xEC, 0xF4));
                    painter.setFont(head);
                    for (size_t c = 0; c < 3; ++c)
                        painter.drawText(QRectF(xs[c], y, xs[c + 1] - xs[c], row), Qt::AlignCenter,
                                         captions[static_cast<int>(c)]);
                    // The table rows set no font themselves and rely on this one, also after a
                    // footer has changed it.
                    painter.setFont(body);
                }
                rules << QLineF(0, y, xs.back(), y);
                top = y;
                y += row;
            };
            const auto closeTable = [&] {
                rules << QLineF(0, y, xs.back(), y);
                for (double x : xs) rules << QLineF(x, top, x, y);
                if (paint) {
                    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
                    painter.drawLines(rules);
                    painter.setPen(Qt::black);
                }
                rules.clear();
            };
            const auto footer = [&] {
                if (!paint) return;
                painter.setFont(foot);
                painter.drawText(QRectF(0, height, width, band), Qt::AlignCenter,
                                 QStringLiteral("第 %1 页  共 %2 页").arg(n).arg(pages));
            };
            if (paint) {
                painter.setFont(title);
                painter.drawText(QRectF(0, 0, width, 40), Qt::AlignHCenter,
                                 QStringLiteral("基本信息"));
            }
            y = 40;
            for (const TTree& tree : trees) {
                if (paint) {
                    painter.setFont(heading);
                    painter.drawText(QPointF(0, y + 30), QString::fromStdString(tree.Heading));
                }
                y += 40;
                headerRow();
                for (size_t r = 0; r < tree.Table.Rows.size(); ++r) {
                    // With rows of 20 and a height of 981, a row at y = 960 still fits (980),
                    // while one at 980 would end at 1000 and goes to the next page.
                    if (y + row > height) {
                        // The rules and the footer belong to the old page, so they are painted
                        // before newPage, and the footer reads n before it goes up.
                        closeTable();
                        footer();
                        if (paint) writer.newPage();
                        ++n;
                        y = 0;
                        headerRow();
                    }
                    if (paint) {
                        const auto& cells = tree.Table.Rows[r];
                        for (size_t c = 0; c < 3; ++c)
                            painter.drawText(
                                QPointF(xs[c] + 4 + (c == 0 ? 6.0 * tree.Table.Levels[r] : 0),
                                        y + row - 6),
                                QString::fromStdString(cells[c]));
                    }
                    y += row;
                    rules << QLineF(0, y, xs.back(), y);
                }
                closeTable();
            }
            footer();
            return n;
        };
        // The dry run yields the total that the second run prints in each footer.
        pages = walk(false);
        walk(true);
    }
    ReportCounters(state, PdfPages(path));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(2500)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK(BM_Report)->Apply(Sizes);
BENCHMARK(BM_ReportFloor)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    // Set before the application is constructed, as Qt picks its platform plugin there. The last
    // argument 0 leaves a value from the environment in force.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
