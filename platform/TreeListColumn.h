#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"

namespace platform {

class TTreeList;
class TTreeListColumn;
class TTreeListNode;

enum class TColumnKind { Plain, Memo, PickList, Wrapper, Popup, Button };

// One cell about to be drawn. Handlers may change the colour and the text; done means
// the handler drew the cell itself and nothing more is drawn.
struct TCustomDrawCell {
    TTreeListNode* node = nullptr;
    TTreeListColumn* column = nullptr;
    bool selected = false;
    bool focused = false;
    TColor color = clWindow;
    TColor textColor = clWindowText;
    TAlignment alignment = TAlignment::Left;
    std::string text;
    bool done = false;
};

class PLATFORM_API TTreeListColumn : public TObject {
public:
    TTreeList* treeList() const { return tree_; }
    TColumnKind kind() const { return kind_; }
    int index() const { return index_; }

    const std::string& name() const { return name_; }
    void setName(const std::string& n) { name_ = n; }
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& c);
    int width() const { return width_; }
    void setWidth(int w);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    TAlignment alignment() const { return alignment_; }
    void setAlignment(TAlignment a);
    // Position among the visible columns, left to right; -1 while hidden.
    int visiblePosition() const;
    void setVisiblePosition(int position);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }
    // Text wraps in the cell (and rows grow with automatic row heights).
    bool multiLine() const { return multiLine_; }
    void setMultiLine(bool m);
    std::intptr_t tag = 0;

    // Pick list: the entries and how many rows the list shows.
    std::vector<std::string> pickItems;
    int dropDownRows = 8;
    // Only entries of the list are taken; cleared, typed text is accepted as well.
    bool listOnly = false;

    // Popup: the panel dropped down below the cell (owned by the window).
    TControl* popupControl = nullptr;
    // Popup and button: the cell's text may also be typed (a date beside its calendar).
    bool textEditable = false;
    // The editor shows the text without taking typing (a computed value).
    bool readOnlyText = false;

    TNotifyEvent OnPopup;
    // Pick list or popup closing: value is what would be taken; accept says whether.
    std::function<void(TTreeListColumn& sender, std::string& value, bool& accept)> OnCloseUp;
    // Wrapper: which column's editor edits this column's cell of the node (-1: plain).
    std::function<int(TTreeListColumn& sender, TTreeListNode* node)> OnGetEditColumn;
    TNotifyEvent OnButtonClick;
    // A typed text about to be taken by the edited cell: the handler may put it into its
    // stored form or refuse it (accept false), and the cell then keeps its value.
    std::function<void(TTreeListColumn& sender, std::string& text, bool& accept)> OnValidate;
    std::function<void(TTreeListColumn& sender, TCustomDrawCell& cell)> OnCustomDrawCell;

private:
    friend class TTreeList;
    TTreeListColumn(TTreeList* tree, TColumnKind kind, int index);
    TTreeList* tree_;
    TColumnKind kind_;
    int index_;
    std::string name_;
    std::string caption_;
    int width_ = 100;
    bool visible_ = true;
    TAlignment alignment_ = TAlignment::Left;
    bool readOnly_ = false;
    bool multiLine_ = false;
};

}  // namespace platform
