/*
 * Constructs the form base with a null argument; destruction adds nothing.
 */
#include "module/IntfForm.h"

TIntfForm::TIntfForm() : platform::TForm(nullptr) {}

TIntfForm::~TIntfForm() = default;
