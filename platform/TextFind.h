#pragma once
#include <functional>
#include <string>

#include "platform/Api.h"

namespace platform {

class TControl;
class TMemo;
class TWinControl;
class TTreeList;
class TTreeListNode;

// Finding text in what a window shows, for a find bar. Letters compare in any case.

// Occurrences of what in the first text editor inside scope (0 without one).
PLATFORM_API int countTextIn(TWinControl* scope, const std::string& what);
// Selects the occurrence with that number (from 0) in that editor, scrolls to it and
// focuses the editor; false when there is no such occurrence.
PLATFORM_API bool selectTextIn(TWinControl* scope, const std::string& what, int occurrence);

// Hides a row of the tree (with what is below it) or shows it again; nodes, focus and values
// stay as they are.
PLATFORM_API void setNodeHidden(TTreeList& tree, TTreeListNode* node, bool hidden);
PLATFORM_API bool nodeHidden(const TTreeList& tree, const TTreeListNode* node);

// Gives the keyboard focus to the tree's grid, or to a control (the text of an edit selected).
PLATFORM_API void focusTree(TTreeList& tree);
PLATFORM_API void focusControl(TControl& control);

// Calls activated with the number (from 0) of the line the text cursor is on when the user
// double-clicks the memo's text or presses Enter in it.
PLATFORM_API void onLineActivated(TMemo& memo, std::function<void(int line)> activated);
// Puts the memo's caret at the start of the line (from 0) and the focus into the memo.
PLATFORM_API void focusMemoLine(TMemo& memo, int line);

// text contains what, compared in any letter case (Chinese included: it has none).
PLATFORM_API bool containsText(const std::string& text, const std::string& what);

}  // namespace platform
