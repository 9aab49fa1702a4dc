#pragma once
#include <cstdint>
#include <string>

#include "intf/IntfApi.h"

class TIntfMod;

// Raised when an operation is added to TBaseInfoExtension (at its end, so that a host built
// against an older version still finds its own operations where it expects them).
constexpr int32_t BASEINFO_EXTENSION_VERSION = 2;

// What the basic-information module offers beyond the module classes: undo and redo of the
// user's changes, the find bar, the printed report and the cost chart. Optional: a host that
// does not ask for it sees the module exactly as before. Version 1 has every operation below
// but the last; version 2 adds CompareWith.
class INTF_API TBaseInfoExtension {
public:
    virtual ~TBaseInfoExtension();

    virtual int32_t ExtensionVersion() const = 0;

    virtual bool CanUndo() = 0;
    virtual bool CanRedo() = 0;
    virtual bool Undo() = 0;
    virtual bool Redo() = 0;

    // Opens the window's find bar.
    virtual void ShowFind() = 0;

    // The basic-information report: written as a PDF file, shown in a print preview, or sent
    // to a printer the user chooses. False when nothing was written or printed.
    virtual bool WriteReportPdf(const std::string& path) = 0;
    virtual bool PreviewReport() = 0;
    virtual bool PrintReport() = 0;

    // The cost-composition chart beside the calculation tree.
    virtual void SetChartVisible(bool visible) = 0;
    virtual bool ChartVisible() = 0;

    // The window's document compared with another (a file or a name on a server) in a list
    // of the differences; Enter on one goes to the item. False when there is no window;
    // throws EHostError when the other document cannot be read.
    virtual bool CompareWith(const std::string& otherDocument) = 0;
};

// The extension of a module, when it has one of at least that version; none otherwise.
INTF_API TBaseInfoExtension* FindBaseInfoExtension(TIntfMod* module,
                                                   int32_t version = BASEINFO_EXTENSION_VERSION);
