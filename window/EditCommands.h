#pragma once

class TBaseInfoForm;

// The window's edit commands beyond the original: undo and redo of the document's changes
// (Ctrl+Z; Ctrl+Y and Ctrl+Shift+Z). Keys belong to the window and its children, so a host
// with several windows keeps them apart; an open cell editor keeps its own text undo.
void InstallEditCommands(TBaseInfoForm& form);

// What the keys and a host's menu run. False when there was nothing to undo or redo.
bool UndoEdit(TBaseInfoForm& form);
bool RedoEdit(TBaseInfoForm& form);
bool CanUndoEdit(TBaseInfoForm& form);
bool CanRedoEdit(TBaseInfoForm& form);
