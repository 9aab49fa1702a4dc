#pragma once

class TBaseInfoForm;

// The window's edit commands beyond the original: undo and redo of the document's changes
// (Ctrl+Z; Ctrl+Y and Ctrl+Shift+Z). Keys belong to the window and its children, so a host
// with several windows keeps them apart; an open cell editor keeps its own text undo.
void InstallEditCommands(TBaseInfoForm& form);

// Also the keys of the pages: Ctrl+PgDn and Ctrl+Tab to the next page of the navigation
// column, Ctrl+PgUp and Ctrl+Shift+Tab to the one before, Alt+1 to Alt+6 to each; and F9
// checks the required items (检查必填项).
// The next (step 1) or the previous (-1) page, around the end.
void StepPage(TBaseInfoForm& form, int step);

// What the keys and a host's menu run. False when there was nothing to undo or redo.
bool UndoEdit(TBaseInfoForm& form);
bool RedoEdit(TBaseInfoForm& form);
bool CanUndoEdit(TBaseInfoForm& form);
bool CanRedoEdit(TBaseInfoForm& form);
