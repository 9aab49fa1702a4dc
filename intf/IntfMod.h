#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "intf/IntfApi.h"

class TIntfMod;
class TIntfForm;
namespace platform {
class TApplication;
class TScreen;
}  // namespace platform
class TAppRegistry;
class TDocRegistry;

// Order numbers read from "ModIndex.INI"; kept for the host only.
struct TModuleOrder {
    int32_t InitOrder = 0;
    int32_t OpenOrder = 0;
    int32_t SaveOrder = 0;
    int32_t CloseOrder = 0;
    bool operator==(const TModuleOrder&) const = default;
};

// A notification: code + data, called with a sender.
using TNotifyEvent = std::function<void(TIntfMod* sender)>;

// Creates a window of the module's window class; none for a module without window.
using TFormClass = TIntfForm* (*)();

// Base of every module of the host: id, window, order numbers, look-up of other
// modules, lifecycle operations. Virtual operations are in the order of their slots.
class INTF_API TIntfMod {
public:
    TIntfMod();
    virtual ~TIntfMod();
    TIntfMod(const TIntfMod&) = delete;
    TIntfMod& operator=(const TIntfMod&) = delete;

    virtual int32_t GetModuleID();
    virtual void ReadModuleOrder(TModuleOrder& order);
    virtual bool CreateForm();
    virtual TFormClass GetFormClass();
    // (slot of the constructor)
    virtual bool InitModule();
    virtual int32_t Reserved1();
    virtual bool HasForm();
    virtual int32_t Reserved2();
    virtual int32_t Reserved3();
    virtual bool OpenModule();
    virtual bool SaveModule();
    virtual bool CloseModule();
    virtual int32_t Reserved4();
    virtual bool Reserved5();
    virtual bool Reserved6();
    virtual bool RefreshView();
    virtual int32_t Reserved7();
    virtual bool Reserved8(void* unused);

    // "ModIndex.INI" in the running executable's folder.
    static std::string ModuleOrderFile();
    // Reads the four order numbers of a module's section from an INI file; all 0 when
    // the file, the section or a key is missing or a value is not an integer.
    static void ReadModuleOrderFile(const std::string& path, int32_t moduleId, TModuleOrder& order);

    TIntfMod* FindModule(int32_t id);
    static TIntfMod* FindInRegistry(const std::vector<TIntfMod*>& registryList, int32_t id);
    TIntfMod* FindInRegistry(const TAppRegistry* registry, int32_t id) const;
    TIntfMod* FindInRegistry(const TDocRegistry* registry, int32_t id) const;

    int32_t ModuleID = 0;
    std::string Text;  // cleared at construction, never used by the module
    TModuleOrder ModuleOrder;
    platform::TScreen* SavedScreen = nullptr;
    platform::TApplication* SavedApplication = nullptr;
    TIntfForm* Form = nullptr;  // owned
    TAppRegistry* AppRegistry = nullptr;
    TDocRegistry* DocRegistry = nullptr;
    void* HostData = nullptr;  // host-only field; the module never touches it
    TNotifyEvent OnDestroy;

protected:
    // Construction steps 1 to 6 (framework globals, id, order file, window). Every
    // concrete module calls this first in its constructor body, where virtual calls
    // already reach the most derived class (GetModuleID, GetFormClass).
    void Construct();
    // Destruction steps from OnDestroy on: notification, registries, window,
    // framework globals. Concrete modules call it after releasing their own members;
    // the base destructor runs it when nobody did.
    void Destruct();

private:
    bool Constructed = false;  // the saved framework globals are valid
    bool Destructed = false;
};
