#pragma once
#include <string>

#include "app/modules/CallLog.h"
#include "intf/HostModules.h"

// Module 10101: the wizard's catalogues, read from an INI file of the installation
// ("Conf/Wizard.Ini"): the sections "清单库", "定额库" and "编制说明模板", each line
// name=value. A missing file or section gives an empty catalogue.
class TWizardModule : public TIntfWizardMod {
public:
    static constexpr const char* BillSection = "清单库";
    static constexpr const char* QuotaSection = "定额库";
    static constexpr const char* TemplateSection = "编制说明模板";

    TWizardModule(TCallLog& log, std::string iniPath);

    void GetBillLibraries(std::string& lines) override;
    void GetQuotaLibraries(std::string& lines) override;
    void GetDescriptionTemplates(std::string& lines) override;

private:
    std::string catalogue(const char* section) const;

    TCallLog& Log;
    std::string IniPath;
};
