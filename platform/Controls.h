#pragma once

// The controls of the window, all in one include.
#include "platform/Button.h"
#include "platform/CheckBox.h"
#include "platform/Control.h"
#include "platform/Edit.h"
#include "platform/Label.h"
#include "platform/Memo.h"
#include "platform/MonthCalendar.h"
#include "platform/PageControl.h"
#include "platform/Panel.h"
#include "platform/SpinEdit.h"
#include "platform/TabSheet.h"
#include "platform/WinControl.h"
