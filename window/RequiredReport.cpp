/*
 * Shows the report of unfilled required items and lets the user go from one of its lines to the
 * cell to fill in. A report line names just the item; its page comes from the nearest section
 * heading above, so a line is resolved together with the lines before it. While the dialog is
 * open, activating a line that leads somewhere records the target and closes the dialog. The
 * item's page, row and editor are opened after the dialog is gone.
 */
#include "window/RequiredReport.h"

#include <functional>
#include <memory>

#include "components/AsButtons.h"
#include "platform/TextFind.h"
#include "platform/TreeList.h"
#include "records/InfoMan.h"
#include "tree/InfoColumns.h"
#include "window/BaseInfoFrm.h"
#include "window/MessageDlg.h"

using namespace platform;

namespace {

// The section headings of the report and the pages their items are on.
const struct {
    // Compared with the start of a line, so a heading may go on after this text; the last one has
    // no closing bracket and matches whatever follows it.
    const char* Heading;
    int Page;
} kSections[] = {{"[预算、招投标信息]", InfoPage::Budget},
                 {"[工程特征信息]", InfoPage::Attributes},
                 {"[备案信息]", InfoPage::Filing},
                 {"[其他信息", InfoPage::Calculation}};

// The item's name is what stands between these two: "必填项：[工程名称]未填写！" gives "工程名称".
const std::string kLineStart = "必填项：[";
const std::string kLineEnd = "]未填写！";

components::TAsSpeedButton* pageButton(TBaseInfoForm& form, int page) {
    switch (page) {
        case InfoPage::Budget:
            return form.btnBudgetInfo;
        case InfoPage::Attributes:
            return form.btnAttrInfo;
        case InfoPage::Calculation:
            return form.btnCalcInfo;
        case InfoPage::Filing:
            return form.btnOnlineFiling;
        default:
            return nullptr;
    }
}

// The first row of that name, one with an empty content before the others.
TTreeListNode* rowNamed(TTreeList& tree, const std::string& name) {
    // Several rows can bear the same name. An empty one is returned as soon as it is met, as the
    // report is about missing contents; the first filled one is the fallback. Null when the name
    // is not found.
    TTreeListNode* first = nullptr;
    std::vector<TTreeListNode*> pending;
    for (int i = tree.count() - 1; i >= 0; --i) pending.push_back(tree.item(i));
    while (!pending.empty()) {
        TTreeListNode* node = pending.back();
        pending.pop_back();
        if (node->text(InfoColumn::Name) == name) {
            if (node->text(InfoColumn::Content).empty()) return node;
            if (!first) first = node;
        }
        for (int i = node->count() - 1; i >= 0; --i) pending.push_back(node->item(i));
    }
    return first;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    // The bound includes the end of the text, so a closing line break yields one more, empty line:
    // "a\r\nb\r\n" gives "a", "b" and "". An empty text gives one empty line.
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        begin = end + 1;
    }
    return lines;
}

}  // namespace

TReportTarget ReportLineTarget(const std::vector<std::string>& lines, int line) {
    // A line number outside the report gives an empty target, whose page is below 0; callers test
    // the page to see whether a line leads anywhere.
    if (line < 0 || line >= static_cast<int>(lines.size())) return {};
    const std::string& text = lines[static_cast<size_t>(line)];
    // The length is checked before the ending is compared. It keeps the start and end marks from
    // overlapping, and the length passed to substr below from wrapping around.
    if (text.rfind(kLineStart, 0) != 0 || text.size() < kLineStart.size() + kLineEnd.size() ||
        text.compare(text.size() - kLineEnd.size(), kLineEnd.size(), kLineEnd) != 0)
        return {};
    TReportTarget target;
    target.Name = text.substr(kLineStart.size(), text.size() - kLineStart.size() - kLineEnd.size());
    // The section the line is in: the nearest heading above it.
    for (int i = line - 1; i >= 0 && target.Page < 0; --i)
        for (const auto& section : kSections)
            if (lines[static_cast<size_t>(i)].rfind(section.Heading, 0) == 0) {
                target.Page = section.Page;
                break;
            }
    return target.Page < 0 ? TReportTarget{} : target;
}

// Returns false when the page has no tree, its button is missing or hidden, or no row bears the
// name. In the last case the page has already been changed.
bool OpenItemEditor(TBaseInfoForm& form, const TReportTarget& target) {
    TTreeList* tree = form.treeOfPage(target.Page);
    components::TAsSpeedButton* button = pageButton(form, target.Page);
    if (!tree || !button || !button->visible()) return false;
    // The page is opened before the row is looked up, because its button's handler may build the
    // rows again and leave an earlier pointer stale.
    if (form.pgcInfo->activePageIndex() != target.Page) button->click();
    TTreeListNode* row = rowNamed(*tree, target.Name);
    if (!row) return false;
    row->makeVisible();
    tree->focusCell(row, InfoColumn::Content);
    focusTree(*tree);
    // The editor opens on the focused cell, so the cell and the tree need the focus first.
    tree->showEditor();
    return true;
}

void ShowRequiredReport(TBaseInfoForm& form, const std::string& text, const std::string& caption) {
    auto report = std::make_unique<TMessageForm>();
    if (!caption.empty()) report->setCaption(caption);
    report->mmoInfo->setText(text);
    const std::vector<std::string> lines = splitLines(text);
    TReportTarget chosen;
    TMessageForm* shown = report.get();
    // The handler uses lines, chosen and form by reference. They outlive it, since showModal
    // returns and the dialog is freed within this function.
    onLineActivated(*report->mmoInfo, [&, shown](int line) {
        const TReportTarget target = ReportLineTarget(lines, line);
        // A report of a window the user does not see leads nowhere.
        if (target.Page < 0 || !form.showing() || !form.treeOfPage(target.Page) ||
            !rowNamed(*form.treeOfPage(target.Page), target.Name))
            return;
        // The target is just noted here; the dialog is still modal, so the move to the item waits
        // until it has closed.
        chosen = target;
        shown->setModalResult(TModalResult::OK);
    });
    // The keys start on the first missing item: Enter goes there, Escape closes.
    for (int line = 0; line < static_cast<int>(lines.size()); ++line)
        if (ReportLineTarget(lines, line).Page >= 0) {
            focusMemoLine(*report->mmoInfo, line);
            break;
        }
    report->showModal();
    // The dialog is destroyed first, so that it no longer holds the focus when the item's editor
    // opens. A dialog closed without a chosen line leaves the page below 0, and nothing is opened.
    report.reset();
    if (chosen.Page >= 0) OpenItemEditor(form, chosen);
}
