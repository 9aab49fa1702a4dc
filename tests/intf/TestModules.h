#pragma once
// Small modules and windows for the tests of the module classes and of the plug-in.
#include <cstdint>
#include <string>

#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"
#include "intf/IntfMod.h"

// A window that tells what it saw at creation and how many of its kind are alive.
class TTestForm : public TIntfForm {
public:
    TTestForm() {
        ++Alive;
        ModuleAtCreation = Module;
    }
    ~TTestForm() override { --Alive; }

    TIntfMod* ModuleAtCreation = reinterpret_cast<TIntfMod*>(1);
    static inline int Alive = 0;
    static inline int Created = 0;
    static TIntfForm* Make() {
        ++Created;
        return new TTestForm();
    }
};

// A module with any id, with or without window.
class TIdMod : public TIntfMod {
public:
    explicit TIdMod(int32_t id, bool withForm = false) : Id(id), WithForm(withForm) { Construct(); }
    int32_t GetModuleID() override { return Id; }
    TFormClass GetFormClass() override { return WithForm ? &TTestForm::Make : nullptr; }

private:
    int32_t Id;
    bool WithForm;
};

// A basic-information module whose items are one fixed text, recording the group asked.
class TTextInfoMod : public TIntfBaseInfo {
public:
    TTextInfoMod() { Construct(); }
    std::string GetValue(const std::string&) override { return Text; }
    std::string GetGroupValue(const std::string&, int32_t group) override {
        LastGroup = group;
        return Text;
    }
    std::string Text;
    int32_t LastGroup = -1;
};

// The value-by-code base with nothing overridden.
class TPlainInfoMod : public TIntfBaseInfo {
public:
    TPlainInfoMod() { Construct(); }
};
