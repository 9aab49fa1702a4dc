#include "intf/IntfMod.h"

#include "host/IniFile.h"
#include "host/Utils.h"
#include "intf/FrameworkLink.h"
#include "intf/Registry.h"

TFrameworkLink& FrameworkLink() {
    // Built on the first call, so code that fills the table during library loading finds it
    // constructed whatever the initialization order.
    static TFrameworkLink link;
    return link;
}

TIntfMod::TIntfMod() = default;

TIntfMod::~TIntfMod() {
    // Does nothing if a derived destructor already ran Destruct, because the Destructed flag is
    // then set.
    Destruct();
}

void TIntfMod::Construct() {
    Form = nullptr;
    AppRegistry = nullptr;
    DocRegistry = nullptr;
    // Saved before CreateForm, so that the values put back later are those from before the window
    // existed.
    if (FrameworkLink().saveGlobals) FrameworkLink().saveGlobals(SavedScreen, SavedApplication);
    Constructed = true;
    Text.clear();
    // Must come before ReadModuleOrder, which uses ModuleID as the section name: id 110 reads
    // section "110".
    ModuleID = GetModuleID();
    TModuleOrder order;
    ReadModuleOrder(order);
    ModuleOrder = order;
    CreateForm();
}

void TIntfMod::Destruct() {
    if (Destructed) return;
    // Set before the handler runs, so that a nested call returns at once instead of destroying the
    // window twice.
    Destructed = true;
    // This runs inside a destructor: an error escaping the host's handler would end the
    // process, so the window is still released and the framework globals put back.
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
        }
    }
    // Cleared after OnDestroy, whose handler can still look up modules, and before the window
    // goes; from here FindModule can find just this module itself.
    DocRegistry = nullptr;
    AppRegistry = nullptr;
    if (Form && FrameworkLink().destroyForm) FrameworkLink().destroyForm(Form);
    Form = nullptr;
    // Put back what the framework held when this module was made, whatever happened since.
    if (Constructed && FrameworkLink().restoreGlobals)
        FrameworkLink().restoreGlobals(SavedScreen, SavedApplication);
}

int32_t TIntfMod::GetModuleID() {
    return 0;
}

std::string TIntfMod::ModuleOrderFile() {
    return GetExeDir() + "/ModIndex.INI";
}

void TIntfMod::ReadModuleOrderFile(const std::string& path, int32_t moduleId, TModuleOrder& order) {
    order = TModuleOrder{};
    if (!FileExists(path)) return;
    TIniFile ini(path);
    const std::string section = std::to_string(moduleId);
    order.InitOrder = ini.ReadInteger(section, "init", 0);
    order.OpenOrder = ini.ReadInteger(section, "open", 0);
    order.SaveOrder = ini.ReadInteger(section, "save", 0);
    order.CloseOrder = ini.ReadInteger(section, "close", 0);
}

void TIntfMod::ReadModuleOrder(TModuleOrder& order) {
    ReadModuleOrderFile(ModuleOrderFile(), ModuleID, order);
}

bool TIntfMod::CreateForm() {
    if (Form) return false;
    if (FrameworkLink().noForms) return true;
    TFormClass formClass = GetFormClass();
    if (!formClass) return true;
    // The window's own creation runs before it learns its module.
    Form = formClass();
    if (Form && FrameworkLink().attachForm) FrameworkLink().attachForm(Form, this);
    return true;
}

TFormClass TIntfMod::GetFormClass() {
    return nullptr;
}

bool TIntfMod::InitModule() {
    return false;
}

int32_t TIntfMod::Reserved1() {
    return 0;
}

bool TIntfMod::HasForm() {
    // Asks for the window class, not the window, so the answer does not depend on Form being
    // created.
    return GetFormClass() != nullptr;
}

int32_t TIntfMod::Reserved2() {
    return 0;
}

int32_t TIntfMod::Reserved3() {
    return 0;
}

bool TIntfMod::OpenModule() {
    return false;
}

bool TIntfMod::SaveModule() {
    return false;
}

bool TIntfMod::CloseModule() {
    return false;
}

int32_t TIntfMod::Reserved4() {
    return 0;
}

bool TIntfMod::Reserved5() {
    return true;
}

bool TIntfMod::Reserved6() {
    return true;
}

bool TIntfMod::RefreshView() {
    return false;
}

int32_t TIntfMod::Reserved7() {
    return 0;
}

bool TIntfMod::Reserved8(void* /*unused*/) {
    return false;
}

TIntfMod* TIntfMod::FindModule(int32_t id) {
    // The own id needs no registry. Otherwise the nearest list wins: the document's modules, then
    // the application list the document refers to, then this module's own AppRegistry. A module
    // 150 present in both the document and the application list is therefore taken from the
    // document.
    if (id == ModuleID) return this;
    TIntfMod* found = nullptr;
    if (DocRegistry) {
        found = FindInRegistry(DocRegistry, id);
        if (!found && DocRegistry->AppRegistry)
            found = FindInRegistry(DocRegistry->AppRegistry, id);
    }
    if (!found && AppRegistry) found = FindInRegistry(AppRegistry, id);
    return found;
}

TIntfMod* TIntfMod::FindInRegistry(const std::vector<TIntfMod*>& registryList, int32_t id) {
    // Empty entries are skipped, and with duplicate ids the first in list order is returned.
    for (TIntfMod* module : registryList) {
        if (module && module->ModuleID == id) return module;
    }
    return nullptr;
}

TIntfMod* TIntfMod::FindInRegistry(const TAppRegistry* registry, int32_t id) const {
    return registry ? FindInRegistry(registry->Modules, id) : nullptr;
}

TIntfMod* TIntfMod::FindInRegistry(const TDocRegistry* registry, int32_t id) const {
    return registry ? FindInRegistry(registry->Modules, id) : nullptr;
}
