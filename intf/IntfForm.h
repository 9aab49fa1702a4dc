#pragma once
#include "intf/IntfApi.h"
#include "platform/Form.h"

class TIntfMod;

// Base of every module window: a framework form that knows the module that made it.
// Creatable without owner; the module sets Module right after creating the window.
class INTF_API TIntfForm : public platform::TForm {
public:
    TIntfForm();
    ~TIntfForm() override;

    TIntfMod* Module = nullptr;  // not owned
};
