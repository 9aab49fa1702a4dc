/*
 * Scans the document's item table for required items without a value and builds a report grouped
 * by section. The result says only whether the check could run: it is true even when items are
 * missing, and the findings are in message. Callers should pass message in empty, because a clean
 * scan leaves it untouched and any text in it is shown.
 */
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "records/InfoMan.h"
#include "shared/AppFuncs.h"

namespace {

// Empty, or a number equal to 0; a text that is not a number counts as filled.
bool IsMissing(const std::string& content) {
    const std::string text = Trim(content);
    // The default of -1 keeps other text apart from zero: "0.00" is missing, while "abc" becomes
    // -1 and counts as filled.
    return text.empty() || StrToFloatDef(text, -1) == 0;
}

void AppendLines(std::string& report, const char* heading, const std::vector<std::string>& lines) {
    // A section without findings leaves out its heading too.
    if (lines.empty()) return;
    if (!report.empty()) report += "\r\n";
    report += heading;
    for (const std::string& line : lines) report += "\r\n" + line;
}

}  // namespace

bool TInfoMan::CheckRequired(std::string& message, int32_t flagMask, bool showWindow) {
    // The check looks at the document's own table, a project group first.
    TIoModule* module = ProjectGroupModule() ? ProjectGroupModule() : UnitProjectModule();
    if (!module) return false;
    auto* table = dynamic_cast<TBaseInfoTable*>(module->GetIoTable(TTableClass::BaseInfo));
    if (!table) return false;
    if (!table->IsOpen()) table->Open();

    std::vector<std::string> budget, attributes, filing, others;
    table->MoveFirst();
    while (!table->Eof()) {
        auto* item = dynamic_cast<TBaseInfo*>(table->GetCurObject());
        // One shared bit is enough: mask 6 selects an item with flag 4, and mask 0 selects
        // nothing.
        if (item && (flagMask & item->Flag) > 0 && IsMissing(item->Content)) {
            std::string line = "必填项：[" + item->Name + "]未填写！";
            // The group number picks the section; groups other than 0, 1 and 2 land in the last
            // one.
            switch (item->GroupNo) {
                case 0:
                    filing.push_back(std::move(line));
                    break;
                case 1:
                    budget.push_back(std::move(line));
                    break;
                case 2:
                    attributes.push_back(std::move(line));
                    break;
                default:
                    others.push_back(std::move(line));
                    break;
            }
        }
        table->MoveNext();
    }

    if (!budget.empty() || !attributes.empty() || !filing.empty() || !others.empty()) {
        std::string report;
        AppendLines(report, "[预算、招投标信息]存在未填写的必填项!", budget);
        AppendLines(report, "[工程特征信息]存在未填写的必填项!", attributes);
        AppendLines(report, "[备案信息]存在未填写的必填项!", filing);
        AppendLines(report, "[其他信息(其他信息可能是错误信息!)]存在未填写的必填项!", others);
        report += "\r\n请返回界面完成填写";
        message = std::move(report);
    }
    if (showWindow && !message.empty() && Factories.ShowMessageText)
        Factories.ShowMessageText(message, "检查必填项");
    return true;
}
