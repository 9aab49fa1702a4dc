// libFuzzer target: the INI reader (ModIndex.INI, GlobalOption.Ini, Wizard.Ini). Whatever the
// bytes, every key a section lists reads back, and a number read is one the text holds.
#include <cstdint>
#include <string>

#include "host/IniFile.h"
#include "tools/fuzz/targets/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzFile file(data, size);
    TIniFile ini(file.Path());
    // The module order as the plug-in reads it, and the sections the host's files hold.
    for (const char* section : {"110", "Option", "Wizard", "", "1"}) {
        if (!ini.SectionExists(section)) continue;
        for (const std::string& key : ini.ReadSection(section)) {
            // A listed key that does not read gives each default.
            if (ini.ReadString(section, key, "a") == "a" &&
                ini.ReadString(section, key, "b") == "b")
                __builtin_trap();
            const int a = ini.ReadInteger(section, key, 7);
            const int b = ini.ReadInteger(section, key, 8);
            if (a != b && !(a == 7 && b == 8)) __builtin_trap();  // the default leaks in
        }
        for (const char* key : {"init", "open", "save", "close"}) ini.ReadInteger(section, key, 0);
    }
    return 0;
}
