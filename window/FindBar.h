#pragma once
#include <string>
#include <vector>

#include "platform/Controls.h"

class QShortcut;
class TBaseInfoForm;

namespace platform {
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TTreeList;
class TTreeListNode;
}  // namespace platform

// The find bar over the window's pages (Ctrl+F): searches the names, codes and contents of
// the four information trees, the indicator table and the compile description, in any letter
// case. Enter and F3 go to the next match, Shift+F3 to the previous one, across pages; the
// filter shows only the matching rows of the shown tree and the rows above them. Escape
// closes it. The bar belongs to the window's client panel.
class TFindBar : public platform::TPanel {
public:
    explicit TFindBar(TBaseInfoForm& form);

    void open();
    void close();
    void setText(const std::string& text);
    std::string text() const;
    bool next();
    bool previous();
    void setFilter(bool on);
    bool filter() const;

    // Matches of the text, and the one that was gone to last (-1: none yet).
    int matchCount();
    int currentMatch() const { return Current; }
    std::string status() const;

    platform::TEdit* edtFind = nullptr;
    platform::TCheckBox* ckbFilter = nullptr;
    platform::TLabel* lblStatus = nullptr;
    // Escape of the whole window, on while the bar is open.
    QShortcut* WindowEscape = nullptr;

private:
    struct TMatch {
        int Page;
        int Ordinal;  // within its page
        platform::TTreeListNode* Node;
        int Column;
    };
    std::vector<TMatch> collect(int page);
    std::vector<TMatch> collectAll();
    bool step(int direction);
    bool goTo(const TMatch& match);
    void applyFilter();
    void showStatus(int count);
    platform::TTreeList* treeOf(int page) const;

    TBaseInfoForm& Form;
    int Current = -1;
};

// Creates the bar in the window and installs Ctrl+F, F3 and Shift+F3.
void InstallFindBar(TBaseInfoForm& form);
// The window's bar; none before InstallFindBar.
TFindBar* FindBarOf(TBaseInfoForm& form);
