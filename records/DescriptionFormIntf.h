#pragma once

class TBaseInfoTable;

namespace platform {
class TWinControl;
}  // namespace platform

// What the records manager asks of the compile-description window.
class DescriptionFormIntf {
public:
    virtual ~DescriptionFormIntf() = default;
    virtual void SetInfoTable(TBaseInfoTable* table) = 0;  // not owned
    // Fills the tab sheet, docked into it, shown and brought to the front.
    virtual void ShowInSheet(platform::TWinControl* sheet) = 0;
    virtual void OpenDescription() = 0;
};
