#pragma once
#include <string>
#include <vector>

#include "intf/IntfApi.h"

class TIntfMod;

// The host's list of application-wide modules, in the host's order; entries may be none.
class INTF_API TAppRegistry {
public:
    virtual ~TAppRegistry();
    std::vector<TIntfMod*> Modules;
};

// The modules of one open document, and what the module asks of the document.
class INTF_API TDocRegistry {
public:
    virtual ~TDocRegistry();

    // In slot order.
    virtual bool IsExistingDocument() { return Existing; }  // false for a document created just now
    virtual void SetDocumentFlag(int flag) { DocumentFlag = flag; }
    virtual void DocumentChanged(int code) { LastChange = code; }

    std::vector<TIntfMod*> Modules;
    TAppRegistry* AppRegistry = nullptr;
    std::string FilePath;                   // the document's file path
    TDocRegistry* GroupRegistry = nullptr;  // the enclosing project group's registry

    // State the default registry keeps; a host may override the operations.
    bool Existing = true;
    int DocumentFlag = 0;
    int LastChange = 0;
};
