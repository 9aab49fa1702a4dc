/*
 * Tests the built shared library from outside, through dlopen and dlsym, as a host would use it.
 * The fixture opens the library for each test and closes it afterwards; the tests then look at the
 * names it exports, the descriptor it fills and the modules its entry creates. Modules have to be
 * deleted before the library is closed, because their code lies in it; the tests hold them in
 * local pointers that end before TearDown.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "intf/IntfApi.h"
#include "intf/IntfBaseInfo.h"
#include "intf/ModuleInfo.h"
#include "platform/Framework.h"

namespace {

std::string binDir() {
    // A variable that is set but empty counts as not set, and the directory given at build time is
    // used.
    const char* dir = std::getenv("BASEINFO_BIN_DIR");
    return dir && *dir ? dir : BASEINFO_BIN_DIR_DEFAULT;
}

std::string pluginPath() {
    return binDir() + "/libBaseInfo.so";
}

// The plug-in, opened by full path the way a host does.
class ExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::TApplication::ensureQtApp();
        // RTLD_NOW resolves all functions at opening, so a missing one fails here with a message
        // and not later in the middle of a call. RTLD_LOCAL keeps the library's names from serving
        // other libraries.
        handle = dlopen(pluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when there is no handle to close.
        if (handle) dlclose(handle);
    }
    template <typename T>
    T symbol(const char* name) {
        return reinterpret_cast<T>(dlsym(handle, name));
    }
    void* handle = nullptr;
};

// Defined dynamic symbols of a shared object, as nm lists them: those another object can
// bind to (global, weak, unique), and apart from them the local ones the linker left there.
std::set<std::string> definedDynamicSymbols(const std::string& path,
                                            std::set<std::string>* local = nullptr) {
    std::set<std::string> names;
    std::string command = "nm -D --defined-only '" + path + "'";
    // pclose as the deleter ends the pipe and waits for nm on each way out of the function.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get())) {
        char address[64], type[8], name[4000];
        // The widths are one less than the buffers and leave room for the closing zero. Lines
        // without address, type and name are skipped.
        if (std::sscanf(line, "%63s %7s %3999s", address, type, name) != 3) continue;
        // nm shows the binding by the case of the letter: T is a global function, t a local one.
        // The small u is the exception, a unique global symbol.
        const bool visible = std::isupper(static_cast<unsigned char>(type[0])) || type[0] == 'u';
        if (visible)
            names.insert(name);
        else if (local)
            local->insert(name);
    }
    return names;
}

}  // namespace

TEST_F(ExportsTest, OnlyTheThreeExportsAreVisible) {
    EXPECT_NE(symbol<void*>("GetInfo"), nullptr);
    EXPECT_NE(symbol<void*>("GetInstMod"), nullptr);
    EXPECT_NE(symbol<void*>("BaseInfoInterfaceVersion"), nullptr);

    std::set<std::string> local;
    std::set<std::string> exported = definedDynamicSymbols(pluginPath(), &local);
    ASSERT_FALSE(exported.empty()) << "nm found nothing in " << pluginPath();
    // The linker may add these marks by itself. Erasing a name that is not in the set does
    // nothing, so the check works with or without them.
    for (const char* linkerMark : {"__bss_start", "_edata", "_end"}) exported.erase(linkerMark);
    EXPECT_EQ(exported,
              (std::set<std::string>{"BaseInfoInterfaceVersion", "GetInfo", "GetInstMod"}));
    // A local entry is not bound by name: a look-up may only find another library's symbol.
    Dl_info plugin{};
    // Gives the load address of the plug-in, by which the loop below tells its symbols from those
    // of other libraries. dlsym on a handle also searches the library's dependencies, so finding
    // an address is not yet a failure.
    ASSERT_NE(dladdr(symbol<void*>("GetInfo"), &plugin), 0);
    for (const std::string& name : local) {
        Dl_info where{};
        void* address = symbol<void*>(name.c_str());
        if (address && dladdr(address, &where)) {
            EXPECT_NE(where.dli_fbase, plugin.dli_fbase) << name << " is listed local yet found";
        }
    }
}

TEST_F(ExportsTest, GetInfoFillsTheDescriptorAndLeavesTheThirdWord) {
    auto getInfo = symbol<TGetInfoProc>(BASEINFO_GETINFO_EXPORT);
    ASSERT_NE(getInfo, nullptr);
    TModuleInfo info;
    // Filled with a non-zero pattern so that Flags being 0 proves that it was written, while the
    // value put into Reserved next has to survive the call.
    std::memset(&info, 0x7F, sizeof info);
    info.Reserved = 0x5A5A1234;
    getInfo(&info);
    EXPECT_EQ(info.ModuleID, 110);
    EXPECT_EQ(info.Flags, 0);
    EXPECT_EQ(info.Reserved, 0x5A5A1234);
    EXPECT_STREQ(info.DisplayName, "工程信息模块");
    EXPECT_STREQ(info.EntryName, "GetInstMod");
    getInfo(nullptr);  // nothing to fill, nothing happens
}

TEST_F(ExportsTest, VersionMatchesTheHeadersAndTheEntryCreatesIndependentModules) {
    auto version = symbol<TInterfaceVersionProc>(BASEINFO_VERSION_EXPORT);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), BASEINFO_INTERFACE_VERSION);

    TModuleInfo info{};
    symbol<TGetInfoProc>(BASEINFO_GETINFO_EXPORT)(&info);
    // The name is taken from the descriptor, as a host does, so a descriptor and an export that no
    // longer agree are noticed here.
    auto entry = symbol<TGetInstModProc>(info.EntryName);
    ASSERT_NE(entry, nullptr) << "the descriptor names an export the library lacks";
    std::unique_ptr<TIntfMod> first(entry());
    std::unique_ptr<TIntfMod> second(entry());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->ModuleID, 110);
    // The cast works only if library and test agree on the type information of the class.
    auto* info1 = dynamic_cast<TIntfBaseInfo*>(first.get());
    ASSERT_NE(info1, nullptr) << "the object crosses the boundary as the shared class";
    EXPECT_EQ(info1->GetValue("YSBH"), "");
    // Releasing one module must leave the other usable, so the two share nothing that the first
    // takes with it.
    first.reset();
    EXPECT_EQ(second->FindModule(110), second.get());
}
