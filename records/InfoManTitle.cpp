/*
 * Builds the three header lines that describe the open document: its name, number and dates, its
 * configuration, and who compiled it. GetTitleLine picks the builder, and the builders fetch their
 * parts by item code through ReadContent, so asking for a line can move the table's current
 * record. BuildTitle does more than read: it refreshes DBFileName and, for a new document, stores
 * the file's dates before composing the text.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>

#include "host/IoModule.h"
#include "host/Utils.h"
#include "intf/IntfBaseInfo.h"
#include "records/InfoMan.h"
#include "shared/AppFuncs.h"

namespace {

// Converts in the local time zone, so an instant near midnight may fall on another day than in
// UTC. tm_year counts from 1900 and tm_mon from 0: 124, 2 and 5 become 5 March 2024.
std::string FormatLocalDate(time_t seconds) {
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return FormatItemDate(0.0);
    return FormatItemDate(
        std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                    std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                    std::chrono::day{static_cast<unsigned>(local.tm_mday)}});
}

// The file's creation date; where the file system keeps none, its last change. A missing
// file or a folder gives day 0 of the date-time scale. A document on a server has no file:
// it is dated when it is stamped, which is when it was made or last saved.
std::string FileCreationDate(const std::string& path) {
    if (TIoModule::IsServerName(path)) return TodayItemDate();
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_TYPE, &info) != 0 ||
        S_ISDIR(info.stx_mode))
        return FormatItemDate(0.0);
    // statx succeeds even where no birth time is recorded; stx_mask then lacks STATX_BTIME, which
    // is why the mask is tested and not the time itself.
    const auto& time = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    return FormatLocalDate(static_cast<time_t>(time.tv_sec));
}

std::string FileChangeDate(const std::string& path) {
    if (TIoModule::IsServerName(path)) return TodayItemDate();
    const TDateTime time = GetFileDateTime(path);
    if (!time.Valid()) return FormatItemDate(0.0);
    return FormatItemDate(std::chrono::year_month_day{
        std::chrono::year{time.Year}, std::chrono::month{static_cast<unsigned>(time.Month)},
        std::chrono::day{static_cast<unsigned>(time.Day)}});
}

// A stored date keeps only what comes up to its day; without "日" it is no date.
std::string CutAfterDay(const std::string& date) {
    // Position and length both count bytes, so the cut falls right behind the whole character:
    // "2024年3月5日 10:20" becomes "2024年3月5日".
    const auto pos = date.find("日");
    if (pos == std::string::npos) return {};
    return date.substr(0, pos + std::string("日").size());
}

}  // namespace

std::string TInfoMan::GetTitleLine(int line) {
    if (!Table) return {};
    switch (line) {
        case 1:
            return BuildTitle(false);
        case 2:
            return BuildConfigLine();
        case 3:
            return BuildCompileLine();
        default:
            return {};
    }
}

// With newDocument the dates come from the file and replace the stored ones. GetTitleLine passes
// false, so showing the title writes no dates.
std::string TInfoMan::BuildTitle(bool newDocument) {
    std::string name = ReadContent("YSMC", -1);
    std::string number = ReadContent("YSBH", -1);
    std::string created = ReadContent("WJCJSJ", -1);
    std::string modified;
    name = TruncateBytes(name, "...", 40);
    number = TruncateBytes(number, "...", 40);

    // The project group's file goes before the unit project's; with neither module DBFileName
    // keeps its earlier value.
    if (TIoModule* group = ProjectGroupModule())
        DBFileName = group->GetDBFile();
    else if (TIoModule* unit = UnitProjectModule())
        DBFileName = unit->GetDBFile();

    if (newDocument) {
        created = FileCreationDate(DBFileName);
        WriteContent("WJCJSJ", created, -1);
        WriteContent("WJXGSJ", FileChangeDate(DBFileName), -1);
    }
    // Read only after the block above, so that a new document shows the change date just stored.
    modified = ReadContent("WJXGSJ", -1);

    created = CutAfterDay(created);
    modified = CutAfterDay(modified);

    // Separators belong to their part and vanish with it. Name "A", number "7" and two dates give
    // "A [7],2024年3月5日 创建, 2024年3月6日 修改   ".
    if (!name.empty()) name += " ";
    if (!number.empty()) number = "[" + number + "],";
    if (!created.empty()) created += " 创建, ";
    if (!modified.empty()) modified += " 修改   ";
    return name + number + created + modified;
}

std::string TInfoMan::BuildConfigLine() {
    std::string list = ReadContent("WJQDK", -1);
    std::string quota = ReadContent("WJDEK", -1);
    std::string basis = ReadContent("WJJJYJZY", -1);
    std::string method = ReadContent("WJFBJJYJ", -1);
    std::string region = ReadContent("DQLB", 1);

    for (std::string* part : {&list, &basis, &method, &region}) {
        if (!part->empty()) *part = " " + *part;
    }
    if (!quota.empty()) quota = " " + quota + "(主要的)";
    // A method text that mentions 定额 suppresses the list; the quota stays.
    if (method.find("定额") != std::string::npos) list.clear();

    const std::string line = basis + method + list + quota + region;
    return line.empty() ? "成果文件配置：" : "成果文件配置：执行 " + line;
}

std::string TInfoMan::BuildCompileLine() {
    // A status other than 招标 and 投标, an empty one included, keeps the first three codes.
    const std::string status = ReadContent("BZZT", -1);
    const char* partyCode = "BZDW";
    const char* compilerCode = "ZJZXBZR";
    const char* certificateCode = "ZJZSBH";
    if (status == "招标") {
        partyCode = "ZBR";
        compilerCode = "ZBBZR";
        certificateCode = "ZBZSBH";
    } else if (status == "投标") {
        partyCode = "TBR";
        compilerCode = "BJY";
        certificateCode = "TBZSBH";
    }
    const std::string party = ReadContent(partyCode, -1);
    std::string compiler = ReadContent(compilerCode, -1);
    std::string certificate = ReadContent(certificateCode, -1);
    if (!compiler.empty()) compiler = " " + compiler;
    if (!certificate.empty()) certificate = " 资格证书编号：" + certificate;
    return "成果文件编制：" + party + compiler + certificate;
}
