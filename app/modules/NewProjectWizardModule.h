/*
 * Maps the wizard interface's numbered queries onto one lookup table. The text queries pass their
 * number to answer, which logs the call and fills the caller's string; Query12 returns an integer
 * and so has its own body.
 */
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "app/modules/CallLog.h"
#include "intf/HostModules.h"

// Module 10103: the new-project wizard, answering from a description of the document
// being created (query number -> text). A query without answer gives the empty text
// (query 12: 0).
class TNewProjectWizardModule : public TIntfNewProjectWizardMod {
public:
    // Takes the answers by value, so later changes to the caller's map have no effect here.
    TNewProjectWizardModule(TCallLog& log, std::map<int, std::string> answers);

    // The number passed must match the method's own: it is both the map key and the name in the
    // log. The declarations do not run in numeric order.
    void Query1(std::string& text) override { answer(1, text); }
    void Query2(std::string& text) override { answer(2, text); }
    void Query3(std::string& text) override { answer(3, text); }
    void Query4(std::string& text) override { answer(4, text); }
    void Query5(std::string& text) override { answer(5, text); }
    void Query18(std::string& text) override { answer(18, text); }
    void Query19(std::string& text) override { answer(19, text); }
    void Query6(std::string& text) override { answer(6, text); }
    void Query7(std::string& text) override { answer(7, text); }
    void Query8(std::string& text) override { answer(8, text); }
    void Query9(std::string& text) override { answer(9, text); }
    void Query10(std::string& text) override { answer(10, text); }
    void Query11(std::string& text) override { answer(11, text); }
    int32_t Query12() override;
    void Query13(std::string& text) override { answer(13, text); }
    void Query15(std::string& text) override { answer(15, text); }
    void Query14(std::string& text) override { answer(14, text); }
    void Query16(std::string& text) override { answer(16, text); }
    void Query17(std::string& text) override { answer(17, text); }
    void Query20(std::string& text) override { answer(20, text); }

private:
    // Always overwrites text, so a caller's default does not survive a query without answer.
    void answer(int query, std::string& text);

    TCallLog& Log;
    std::map<int, std::string> Answers;
};
