#pragma once
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/TreeList.h"
#include "records/ItemDiff.h"

class TBaseInfoForm;

// The differences of the open document and another one, one row each (what changed, the
// group, code and name, the value here and there). Enter or a double-click on a row of an
// item this document holds closes the list with it chosen.
class TCompareForm : public platform::TForm {
public:
    TCompareForm(std::vector<TItemDifference> differences, const std::string& other);
    ~TCompareForm() override;

    const TItemDifference* Chosen() const { return ChosenDifference; }

    platform::TTreeList* lstDifferences = nullptr;
    platform::TButton* btnClose = nullptr;

private:
    void Choose();
    std::vector<TItemDifference> Differences;
    const TItemDifference* ChosenDifference = nullptr;
};

// Compares the window's document with another (a file or a name on a server), read only,
// shows the list and goes to the chosen item: its page shown, its content cell focused and
// its editor open. Throws EHostError when the other document cannot be read.
void ShowCompareList(TBaseInfoForm& form, const std::string& other);
