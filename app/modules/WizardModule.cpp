/*
 * Serves three catalogues as text, each from its own section of one INI file. A getter logs the
 * call, then replaces the caller's string with what catalogue builds.
 */
#include "app/modules/WizardModule.h"

#include "host/IniFile.h"

TWizardModule::TWizardModule(TCallLog& log, std::string iniPath)
    : Log(log), IniPath(std::move(iniPath)) {
    Construct();
}

std::string TWizardModule::catalogue(const char* section) const {
    // Read on every call, as a wizard reads its catalogues when asked.
    const TIniFile ini(IniPath);
    std::string lines;
    // Every key gives one line that ends in CR LF: key "a" with value "b" adds "a=b" and the line
    // break.
    for (const std::string& key : ini.ReadSection(section))
        lines += key + "=" + ini.ReadString(section, key, "") + "\r\n";
    return lines;
}

void TWizardModule::GetBillLibraries(std::string& lines) {
    Log.Add(ModuleId::Wizard, "GetBillLibraries");
    lines = catalogue(BillSection);
}

void TWizardModule::GetQuotaLibraries(std::string& lines) {
    Log.Add(ModuleId::Wizard, "GetQuotaLibraries");
    lines = catalogue(QuotaSection);
}

void TWizardModule::GetDescriptionTemplates(std::string& lines) {
    Log.Add(ModuleId::Wizard, "GetDescriptionTemplates");
    lines = catalogue(TemplateSection);
}
