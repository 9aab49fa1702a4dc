#pragma once
#include "app/commands/Command.h"

// "template save" and "template apply": the item templates of the tree pages' menu.
TCommand TemplateSaveCommand();
TCommand TemplateApplyCommand();
