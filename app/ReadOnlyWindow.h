#pragma once

class TIntfForm;

// Makes a module's window read-only: no cell editor of its trees opens and its rich-text
// editors take no typing; the caption says "（只读）". Controls made later (the compile
// description's editor appears with its page) need another call.
void KeepReadOnly(TIntfForm& form);
