/*
 * Answers the wizard's queries from a fixed map and logs each one, whether or not it has an
 * answer.
 */
#include "app/modules/NewProjectWizardModule.h"

#include "shared/AppFuncs.h"

TNewProjectWizardModule::TNewProjectWizardModule(TCallLog& log, std::map<int, std::string> answers)
    : Log(log), Answers(std::move(answers)) {
    Construct();
}

void TNewProjectWizardModule::answer(int query, std::string& text) {
    Log.Add(ModuleId::NewProjectWizard, "Query" + std::to_string(query));
    auto found = Answers.find(query);
    text = found == Answers.end() ? std::string() : found->second;
}

int32_t TNewProjectWizardModule::Query12() {
    Log.Add(ModuleId::NewProjectWizard, "Query12");
    auto found = Answers.find(12);
    // Both a missing answer and text that is no integer give 0; " 3 " is trimmed and gives 3.
    return found == Answers.end() ? 0 : StrToIntDef(Trim(found->second), 0);
}
