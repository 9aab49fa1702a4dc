#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/CellText.h"
#include "platform/Controls.h"
#include "platform/TreeListChildren.h"
#include "platform/TreeListColumn.h"
#include "platform/TreeListNode.h"
#include "platform/UserInput.h"

class QLabel;
class QWidget;

namespace platform {

struct TTreeListBand {
    std::string caption;
    TAlignment alignment = TAlignment::Left;
};

struct TTreeListOptions {
    bool columnSizing = true;
    bool columnMoving = true;
    bool editing = true;
    bool tabThroughCells = true;
    bool immediateEditor = true;
    bool autoWidth = false;
    bool showBands = false;
    bool showGrid = true;
    bool autoRowHeight = false;
    bool showHeader = true;
    int rowHeight = 20;
};

class TreeListModel;
class TreeListView;
class CellEditor;
class DropDownFrame;

// A tree grid: columns addressed by index, nodes of our own with a value per column and a
// data pointer. Every user action below runs synchronously and is what the mouse and the
// keyboard reach as well, so events fire in one fixed order:
//   OnEditing -> OnEditChange* -> column OnCloseUp (pick list / popup) -> OnEdited.
class PLATFORM_API TTreeList : public TWinControl {
public:
    explicit TTreeList(TWinControl* parent);
    ~TTreeList() override;

    // Columns.
    TTreeListColumn* createColumn(TColumnKind kind = TColumnKind::Plain);
    int columnCount() const { return static_cast<int>(columns_.size()); }
    TTreeListColumn* column(int index) const;
    int visibleColumnCount() const;
    TTreeListColumn* visibleColumn(int position) const;

    TTreeListBand& band() { return band_; }
    const TTreeListBand& band() const { return band_; }
    void setBandCaption(const std::string& caption);
    TTreeListOptions& options() { return options_; }
    // Call after changing options so the view follows.
    void applyOptions();

    // Nodes.
    int count() const { return static_cast<int>(roots_.size()); }
    TTreeListNode* item(int index) const;
    TTreeListNode* add();
    TTreeListNode* insert(int index);
    // All nodes of the tree.
    int totalCount() const { return totalCount_; }
    // Deletes the node and everything below it, children before their parent.
    void deleteNode(TTreeListNode* node);
    void clearNodes();
    // Nodes added, moved or deleted between these calls reach the view once, at the end.
    void beginUpdate();
    void endUpdate();
    bool updating() const { return updateDepth_ > 0; }
    void fullExpand();
    void fullCollapse();

    // Focus.
    TTreeListNode* focusedNode() const { return focused_; }
    void setFocusedNode(TTreeListNode* node);
    int focusedColumn() const { return focusedColumn_; }
    void setFocusedColumn(int index);
    // Focuses one cell (closing an open editor first), as a click on it does.
    void focusCell(TTreeListNode* node, int column);
    // Visible position of the focused column; -1 without one.
    int focusedVisiblePosition() const;

    // Editing.
    bool editing() const { return editing_; }
    // The column whose cell is edited, and the column whose editor edits it.
    TTreeListColumn* editingColumn() const;
    TTreeListColumn* editorColumn() const;
    const std::string& editText() const { return editText_; }
    bool droppedDown() const { return droppedDown_; }
    // Opens the editor on the focused cell (asks OnEditing first).
    bool showEditor();
    // Takes the editor's text into the cell and ends the edit (OnEdited).
    void closeEditor();
    // Ends the edit without taking the text; no OnEdited.
    void cancelEditor();

    // User actions on the open editor.
    // Replaces the editor's text, as typing into it does (OnEditChange).
    void setEditText(const std::string& text);
    // Opens the pick list or the popup panel of the editor.
    void dropDown();
    // Closes the drop-down without a choice; accept decides for a popup.
    void closeUp(bool accept);
    // Chooses an entry of the open pick list (dropping it down first when needed).
    void choosePickEntry(int index);
    void choosePickEntry(const std::string& entry);
    // Presses the button of a button column's editor.
    void clickEditorButton();

    // The person at the keyboard and the mouse: real Qt key and mouse events sent to the
    // tree's focused widget (the view, the open editor or its drop-down), which the tree
    // takes first.
    // A character key (13 Enter, 27 Escape, 8 Backspace, 9 Tab, else the character).
    void pressKey(char32_t key);
    void pressKey(TKey key, TShiftState shift = ssNone);
    // Types a UTF-8 text one key per character, each carrying its character.
    void typeText(const std::string& text);
    // A click in the middle of a cell (scrolled into view first).
    void clickCell(TTreeListNode* node, int column);
    // The widget that takes the tree's next key.
    QWidget* keyboardWidget() const;

    // What a cell shows after the custom-draw handlers: tree first, then the column.
    TCustomDrawCell drawCell(TTreeListNode* node, int column);

    // Events.
    std::function<void(TTreeList& sender, TTreeListNode* node, bool& allow)> OnEditing;
    std::function<void(TTreeList& sender)> OnEditChange;
    std::function<void(TTreeList& sender, TTreeListNode* node)> OnEdited;
    // The tooltip of a cell (empty: none), e.g. why it cannot be edited.
    std::function<std::string(TTreeListNode& node, int column)> OnCellHint;
    std::function<void(TTreeList& sender, char32_t& key)> OnKeyPress;
    std::function<void(TTreeList& sender, TTreeListColumn* previous, TTreeListColumn* focused)>
        OnFocusedColumnChanged;
    std::function<void(TTreeList& sender, TTreeListNode* previous, TTreeListNode* focused)>
        OnFocusedNodeChanged;
    std::function<void(TTreeList& sender, TCustomDrawCell& cell)> OnCustomDrawCell;
    // Before a node goes (children first).
    std::function<void(TTreeList& sender, TTreeListNode* node)> OnDeletion;

    TreeListView* view() const { return view_; }
    TreeListModel* model() const { return model_; }

    void realign() override;

private:
    friend class TTreeListColumn;
    friend class TTreeListNode;
    friend class TreeListModel;
    friend class TreeListView;
    friend class CellEditor;
    friend class DropDownFrame;
    friend class TreeListDelegate;

    TTreeListNode* newNode(TTreeListNode* parent, int index);
    void detach(TTreeListNode* node);
    void attach(TTreeListNode* node, TTreeListNode* parent, int index);
    void destroyNode(TTreeListNode* node);
    void nodeValueChanged(TTreeListNode* node, int column);
    void columnChanged(TTreeListColumn* column);
    void syncColumns();
    void syncExpanded(TTreeListNode* node);
    // True when the view is to hear of expanded nodes now; a view that cannot be seen is
    // marked as behind instead.
    bool viewFollowsExpansion();
    // A view behind gets the nodes' expanded state (it is shown or laid out).
    void catchUpExpansion();
    // The columns fitted to the rows loaded while the view could not be seen (it is shown or
    // laid out now).
    void catchUpFit();
    // The view's rows all of one height unless a shown column measures them (see the option).
    void syncUniformRows();
    void syncCurrent();
    void viewCurrentChanged(TTreeListNode* node, int column);
    void viewExpandedChanged(TTreeListNode* node, bool expanded);
    void endEdit();
    void placeEditor();
    void showDropDown();
    void hideDropDown();
    void navigateTab(bool backwards);
    // A key on the focused cell while no editor is open.
    void keyOnCell(char32_t key);
    // Return in an open editor: the edit is taken, then the key goes on to the tree.
    void editorReturn();
    // Escape in an open editor or drop-down.
    void editorEscape();
    // A character typed into an open pick-list editor; true when the list took it.
    bool pickTyped(char32_t c);
    // Takes an entry of the open pick list (an index outside it closes the list unchanged).
    void takePickEntry(int index);
    void cellClicked(TTreeListNode* node, int column);
    // Automatic widths: the visible columns share the view's width by their own widths.
    void autoSizeColumns();
    int autoWidthSpace() const;
    // Width the first visible column needs for its texts at their depth.
    int treeColumnNeed() const;
    // Without automatic widths: the first visible column at least that wide.
    void fitTreeColumn();
    void userResizedAutoColumn(int logical, int oldSize, int size);

    std::vector<std::unique_ptr<TTreeListColumn>> columns_;
    TTreeListChildren roots_;
    int totalCount_ = 0;
    TTreeListBand band_;
    TTreeListOptions options_;
    int updateDepth_ = 0;
    bool structureChanged_ = false;
    TTreeListNode* focused_ = nullptr;
    int focusedColumn_ = -1;
    bool syncing_ = false;
    // The nodes keep their expanded state; a view never shown (a command's session, a page
    // not turned to) hears of it only once shown or laid out, since expanding it would hold
    // a row layout and a persistent index per open node for nothing.
    bool viewBehind_ = false;
    // Rows were loaded while the view could not be seen: the columns are fitted to them once
    // it is shown or laid out, not at every load (measuring every text of a large tree costs
    // more than the load, and a command's session never shows its window).
    bool fitBehind_ = false;

    bool editing_ = false;
    TTreeListNode* editNode_ = nullptr;
    int editColumn_ = -1;
    int editorColumn_ = -1;
    std::string editText_;
    std::string editStartText_;
    bool droppedDown_ = false;
    // Typed text that matched no entry of a pick list that accepts any text.
    bool freeTyping_ = false;

    QLabel* bandLabel_ = nullptr;
    TreeListView* view_ = nullptr;
    TreeListModel* model_ = nullptr;
    CellEditor* editor_ = nullptr;
    DropDownFrame* dropFrame_ = nullptr;
    TWinControl* popupHome_ = nullptr;
};

}  // namespace platform
