/*
 * Searches the window's pages for a text and moves the focus from match to match, with an optional
 * filter that hides the other rows of the active tree. No match list is kept between steps: each
 * one collects the matches again, and what lasts is the number of the current match across all
 * pages. A step turns that number into a page and an ordinal within it, opens the page by its
 * button and looks the match up once more there. The filter is applied anew when the text, the
 * check box or the match gone to changes.
 */
#include "window/FindBar.h"

#include <algorithm>
#include <functional>

#include "components/AsButtons.h"
#include "components/AsPanel.h"
#include "platform/Shortcuts.h"
#include "platform/TextFind.h"
#include "platform/TreeList.h"
#include "records/InfoMan.h"
#include "tree/InfoColumns.h"
#include "window/BaseInfoFrm.h"

using namespace platform;

namespace {

// The pages searched, in the order of the navigation column.
constexpr int kPages[] = {InfoPage::Budget,      InfoPage::Description, InfoPage::Attributes,
                          InfoPage::Calculation, InfoPage::TechNorm,    InfoPage::Filing};

// The columns searched: name, code and content of the items; code, name and features of the
// indicator rows. The first is where the focus goes.
const std::vector<int> kInfoColumns = {InfoColumn::Content, InfoColumn::Name, InfoColumn::Code};
const std::vector<int> kIndicatorColumns = {2, 1, 3};

// Rows depth first.
void walk(TTreeList& tree, const std::function<void(TTreeListNode*)>& visit) {
    // A stack of its own takes the place of recursion. Rows are pushed last to first so that they
    // are popped from top to bottom, and each row is visited before its children; the match
    // numbers rest on this order.
    std::vector<TTreeListNode*> pending;
    for (int i = tree.count() - 1; i >= 0; --i) pending.push_back(tree.item(i));
    while (!pending.empty()) {
        TTreeListNode* node = pending.back();
        pending.pop_back();
        visit(node);
        for (int i = node->count() - 1; i >= 0; --i) pending.push_back(node->item(i));
    }
}

TInfoMan* infoManOf(TBaseInfoForm& form) {
    if (form.InfoMan) return form.InfoMan;
    return form.Module && form.ModuleInfoMan ? form.ModuleInfoMan(form.Module) : nullptr;
}

}  // namespace

TFindBar::TFindBar(TBaseInfoForm& form) : TPanel(form.pnlClient), Form(form) {
    setName("pnlFind");
    setAlign(TAlign::Top);
    setHeight(30);
    setBevelOuter(TBevel::None);
    auto* label = new TLabel(this);
    label->setCaption("查找:");
    label->setBounds(8, 8, 36, 16);
    edtFind = new TEdit(this);
    edtFind->setName("edtFind");
    edtFind->setBounds(46, 4, 220, 22);
    // A new text makes the old match number meaningless, so it is dropped before the count is
    // shown. The next step then starts from an end of the list.
    edtFind->OnChange = [this](TObject*) {
        Current = -1;
        showStatus(matchCount());
        applyFilter();
    };
    auto* previousButton = new TButton(this);
    previousButton->setCaption("上一个");
    previousButton->setBounds(272, 3, 60, 24);
    previousButton->OnClick = [this](TObject*) { previous(); };
    auto* nextButton = new TButton(this);
    nextButton->setCaption("下一个");
    nextButton->setBounds(336, 3, 60, 24);
    nextButton->OnClick = [this](TObject*) { next(); };
    ckbFilter = new TCheckBox(this);
    ckbFilter->setName("ckbFilter");
    ckbFilter->setCaption("只显示匹配行");
    ckbFilter->setBounds(406, 6, 110, 18);
    ckbFilter->OnClick = [this](TObject*) { applyFilter(); };
    lblStatus = new TLabel(this);
    lblStatus->setName("lblFindStatus");
    lblStatus->setBounds(524, 8, 160, 16);
    auto* closeButton = new TButton(this);
    closeButton->setCaption("关闭");
    closeButton->setBounds(690, 3, 48, 24);
    closeButton->OnClick = [this](TObject*) { close(); };
    addShortcut(this, "Return", [this] { next(); });
    addShortcut(this, "Enter", [this] { next(); });
    // Escape is the window's while the bar is open (InstallFindBar).
    hide();
}

// Escape is switched on for the window just while the bar is open, which leaves the key free for
// others the rest of the time.
void TFindBar::open() {
    enableShortcut(WindowEscape, true);
    show();
    Form.pnlClient->realign();
    focusControl(*edtFind);
}

void TFindBar::close() {
    enableShortcut(WindowEscape, false);
    // The filter is taken off before the bar goes away, so that no rows stay hidden without a
    // visible box to show them again.
    setFilter(false);
    hide();
    Form.pnlClient->realign();
    // The description page has no tree to return the focus to in collect's sense; where treeOf
    // gives none, the focus is not moved.
    if (TTreeList* tree = treeOf(Form.pgcInfo->activePageIndex())) focusTree(*tree);
}

void TFindBar::setText(const std::string& text) {
    edtFind->setText(text);
}

std::string TFindBar::text() const {
    return edtFind->text();
}

bool TFindBar::filter() const {
    return ckbFilter->checked();
}

// A changed state is left to the box's OnClick, which applies the filter. An unchanged one causes
// no click, so the filter is applied here directly.
void TFindBar::setFilter(bool on) {
    if (ckbFilter->checked() != on)
        ckbFilter->setChecked(on);
    else
        applyFilter();
}

// The indicator table is a separate tree of the form, so it is taken from its own field instead of
// from treeOfPage.
TTreeList* TFindBar::treeOf(int page) const {
    return page == InfoPage::TechNorm ? Form.tlTechNorm : Form.treeOfPage(page);
}

// Returns the matches of one page in row order, without changing the active page itself. It can
// fill the page first: the description and the indicator table may not have been built yet, and
// would otherwise give no matches.
std::vector<TFindBar::TMatch> TFindBar::collect(int page) {
    std::vector<TMatch> matches;
    const std::string what = text();
    if (what.empty()) return matches;
    if (page == InfoPage::Description) {
        TInfoMan* man = infoManOf(Form);
        // The description is searched as browse mode shows it; its editor is made on first use.
        if (man && !man->DescriptionForm && !countTextIn(Form.tabCompileInfo, what))
            man->ShowCompileDescription(Form.btnCompileInfo, Form.tabCompileInfo);
        // Counted again, as the step above may just have put the text on the page. These matches
        // have no node; their ordinal alone tells which occurrence to select.
        const int count = countTextIn(Form.tabCompileInfo, what);
        for (int n = 0; n < count; ++n) matches.push_back({page, n, nullptr, -1});
        return matches;
    }
    // A page whose button is hidden cannot be opened by the user, so its rows are left out of the
    // count.
    if (page == InfoPage::Filing && !Form.btnOnlineFiling->visible()) return matches;
    TTreeList* tree = treeOf(page);
    if (!tree) return matches;
    if (page == InfoPage::TechNorm && tree->totalCount() == 0)
        if (TInfoMan* man = infoManOf(Form)) man->RefreshTechNorm();
    const std::vector<int>& columns = page == InfoPage::TechNorm ? kIndicatorColumns : kInfoColumns;
    walk(*tree, [&](TTreeListNode* node) {
        for (int column : columns)
            if (containsText(node->text(column), what)) {
                // A row counts once, at the first column that matches: a text found in both
                // content and name gives one match, on the content. The ordinal is the number of
                // matches found before it on this page.
                matches.push_back({page, static_cast<int>(matches.size()), node, column});
                return;
            }
    });
    return matches;
}

std::vector<TFindBar::TMatch> TFindBar::collectAll() {
    std::vector<TMatch> all;
    // The pages are joined in navigation order, so the step after the last match of one page leads
    // to the first of the next page that has any.
    for (int page : kPages) {
        auto matches = collect(page);
        all.insert(all.end(), matches.begin(), matches.end());
    }
    return all;
}

int TFindBar::matchCount() {
    return static_cast<int>(collectAll().size());
}

bool TFindBar::next() {
    return step(1);
}

bool TFindBar::previous() {
    return step(-1);
}

bool TFindBar::step(int direction) {
    // The matches are collected at each step because edits and page changes may have replaced the
    // nodes since the last one.
    const auto matches = collectAll();
    const int count = static_cast<int>(matches.size());
    if (count == 0) {
        Current = -1;
        showStatus(0);
        return false;
    }
    // With no current match, or one past the end because the matches became fewer, a step forward
    // starts at the first and a step back at the last.
    if (Current < 0 || Current >= count)
        Current = direction > 0 ? 0 : count - 1;
    else
        Current = (Current + direction + count) % count;
    const bool reached = goTo(matches[static_cast<size_t>(Current)]);
    showStatus(count);
    return reached;
}

bool TFindBar::goTo(const TMatch& match) {
    if (Form.pgcInfo->activePageIndex() != match.Page) {
        // Indexed by page number, so the entries must stand in the order of the InfoPage values.
        // The empty entry is a page without a button here, and is not clicked.
        components::TAsSpeedButton* buttons[] = {Form.btnBudgetInfo,  Form.btnCompileInfo,
                                                 Form.btnAttrInfo,    Form.btnCalcInfo,
                                                 Form.btnTechNorm,    nullptr,
                                                 Form.btnOnlineFiling};
        if (components::TAsSpeedButton* button = buttons[match.Page]) button->click();
    }
    if (match.Page == InfoPage::Description)
        return selectTextIn(Form.tabCompileInfo, text(), match.Ordinal);
    // Opening the page may have built its rows again: the match is found anew by its number.
    const auto fresh = collect(match.Page);
    // The page may hold fewer matches once it is open. The step then reports false, though Current
    // has already moved.
    if (match.Ordinal >= static_cast<int>(fresh.size())) return false;
    const TMatch& found = fresh[static_cast<size_t>(match.Ordinal)];
    TTreeList* tree = treeOf(match.Page);
    // The filter comes before the focus: the page may have just become the active one, and its
    // rows must be hidden or shown before the found row is brought into view.
    applyFilter();
    found.Node->makeVisible();
    tree->focusCell(found.Node, found.Column);
    focusTree(*tree);
    return true;
}

// Visits the trees of all searched pages, not just the active one, so that the rows hidden on a
// page left earlier are shown again.
void TFindBar::applyFilter() {
    const bool on = visible() && ckbFilter->checked() && !text().empty();
    for (int page : kPages) {
        TTreeList* tree = page == InfoPage::Description ? nullptr : treeOf(page);
        if (!tree) continue;
        const bool filtered = on && page == Form.pgcInfo->activePageIndex();
        std::vector<TTreeListNode*> shown;
        // Each match is kept together with its ancestors, since a row under a hidden parent could
        // not be seen. Parents shared by several matches are listed more than once, which does not
        // matter for the lookup below.
        if (filtered)
            for (const TMatch& match : collect(page))
                for (TTreeListNode* node = match.Node; node; node = node->parent())
                    shown.push_back(node);
        walk(*tree, [&](TTreeListNode* node) {
            const bool hide =
                filtered && std::find(shown.begin(), shown.end(), node) == shown.end();
            // The state is set just where it differs, which spares the tree needless changes.
            if (nodeHidden(*tree, node) != hide) setNodeHidden(*tree, node, hide);
            // Kept rows with children are opened, or a match below a collapsed row would stay out
            // of sight.
            if (filtered && !hide && node->hasChildren()) node->expand();
        });
    }
}

// Before the first step the total is shown; after it the position, counted from 1: Current 2 of 7
// matches reads "3 / 7".
void TFindBar::showStatus(int count) {
    if (text().empty())
        lblStatus->setCaption("");
    else if (count == 0)
        lblStatus->setCaption("无匹配");
    else if (Current < 0)
        lblStatus->setCaption("共 " + std::to_string(count) + " 处");
    else
        lblStatus->setCaption(std::to_string(Current + 1) + " / " + std::to_string(count));
}

std::string TFindBar::status() const {
    return lblStatus->caption();
}

void InstallFindBar(TBaseInfoForm& form) {
    auto* bar = new TFindBar(form);
    addShortcut(&form, "Ctrl+F", [bar] { bar->open(); });
    // While the bar is open, Escape closes it wherever the focus is in the window.
    bar->WindowEscape = addShortcut(&form, "Escape", [bar] {
        if (bar->visible()) bar->close();
    });
    // The bar starts hidden, so its Escape starts switched off; open and close switch it from then
    // on.
    enableShortcut(bar->WindowEscape, false);
    addShortcut(&form, "F3", [bar] {
        // Opening moves the focus to the text box, so it comes before the step, which moves it on
        // to the match.
        if (!bar->visible()) bar->open();
        bar->next();
    });
    addShortcut(&form, "Shift+F3", [bar] {
        if (!bar->visible()) bar->open();
        bar->previous();
    });
}

// The bar is found by the name its constructor sets; changing that name there means changing it
// here.
TFindBar* FindBarOf(TBaseInfoForm& form) {
    return form.pnlClient ? dynamic_cast<TFindBar*>(form.pnlClient->findControl("pnlFind"))
                          : nullptr;
}
