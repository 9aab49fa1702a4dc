#pragma once

class TBaseInfoTable;

// What the records manager asks of the compile-description window.
class DescriptionFormIntf {
public:
    virtual ~DescriptionFormIntf() = default;
    virtual void SetInfoTable(TBaseInfoTable* table) = 0;  // not owned
    // Fills the tab sheet, docked into it, shown and brought to the front.
    virtual void ShowInSheet(void* sheet) = 0;
    virtual void OpenDescription() = 0;
};
