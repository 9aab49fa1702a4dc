// baseinfo-host: the reference host of the basic-information plug-in.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/PluginLibrary.h"
#include "host/HostError.h"
#include "host/IoModule.h"
#include "module/IntfBaseMod.h"
#include "module/Registry.h"
#include "platform/Framework.h"

namespace {

// Exit codes.
constexpr int ExitOk = 0;
constexpr int ExitUsage = 1;
constexpr int ExitPlugin = 2;
constexpr int ExitDocument = 3;
constexpr int ExitFailure = 4;

const char Usage[] =
    "Usage: baseinfo-host COMMAND [ARGUMENTS]\n"
    "\n"
    "The reference host of the basic-information module. It loads libBaseInfo.so from\n"
    "its own folder.\n"
    "\n"
    "Commands:\n"
    "  info              print the plug-in's module id, display name and entry name\n"
    "  open DOCUMENT     create the module for DOCUMENT and run it through\n"
    "                    InitModule, OpenModule and CloseModule\n"
    "  --help, -h        show this text\n"
    "\n"
    "Exit status: 0 success, 1 wrong usage, 2 plug-in missing or unusable,\n"
    "3 document missing or unreadable, 4 any other error.\n";

void fail(const std::string& message) {
    std::cerr << "baseinfo-host: " << message << "\n";
}

const char* yesNo(bool value) {
    return value ? "true" : "false";
}

// Without a display the module's windows are made off screen.
void prepareQt() {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::TApplication::ensureQtApp();
}

int commandInfo() {
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    const TModuleInfo& info = library.Info();
    std::cout << "id: " << info.ModuleID << "\n"
              << "display name: " << info.DisplayName << "\n"
              << "entry name: " << info.EntryName << "\n";
    return ExitOk;
}

int commandOpen(const std::string& document) {
    std::error_code ec;
    if (!std::filesystem::exists(document, ec)) {
        fail("document not found: " + document);
        return ExitDocument;
    }
    if (!std::filesystem::is_regular_file(document, ec)) {
        fail("not a document file: " + document);
        return ExitDocument;
    }

    // Declared in the order they must outlive each other: the module goes first, the
    // library that holds its code last.
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    std::unique_ptr<TIoModule> data;
    try {
        data = TIoModule::OpenDocument(document, false);
    } catch (const EHostError& e) {
        fail("cannot open document " + document + ": " + e.what());
        return ExitDocument;
    }
    prepareQt();

    TAppRegistry appRegistry;
    TDocRegistry docRegistry;
    docRegistry.AppRegistry = &appRegistry;
    docRegistry.FilePath = data->GetDBFile();

    std::unique_ptr<TIntfMod> module = library.CreateModule();
    auto* baseModule = dynamic_cast<TIntfBaseMod*>(module.get());
    if (!baseModule) {
        fail("module " + std::to_string(module->ModuleID) + " does not work on documents");
        return ExitPlugin;
    }
    appRegistry.Modules.push_back(module.get());
    docRegistry.Modules.push_back(module.get());
    module->AppRegistry = &appRegistry;
    module->DocRegistry = &docRegistry;
    baseModule->SetUnitProject(data.get());

    std::cout << "document: " << data->GetDBFile() << "\n";
    std::cout << "InitModule: " << yesNo(module->InitModule()) << "\n";
    std::cout << "OpenModule: " << yesNo(module->OpenModule()) << "\n";
    std::cout << "CloseModule: " << yesNo(module->CloseModule()) << "\n";
    module.reset();
    return ExitOk;
}

// Every command ends here on an error, with a message instead of a crash.
template <typename Command>
int runCommand(Command command) {
    try {
        return command();
    } catch (const EPluginError& e) {
        fail(e.what());
        return ExitPlugin;
    } catch (const EHostError& e) {
        fail(e.what());
        return ExitDocument;
    } catch (const std::exception& e) {
        fail(std::string("error: ") + e.what());
        return ExitFailure;
    } catch (...) {
        fail("unknown error");
        return ExitFailure;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << Usage;
        return ExitUsage;
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << Usage;
        return ExitOk;
    }
    if (command == "info" && args.size() == 1) return runCommand([] { return commandInfo(); });
    if (command == "open" && args.size() == 2)
        return runCommand([&] { return commandOpen(args[1]); });
    if (command == "info" || command == "open") {
        fail("wrong arguments for " + command);
    } else {
        fail("unknown command: " + command);
    }
    std::cerr << Usage;
    return ExitUsage;
}
