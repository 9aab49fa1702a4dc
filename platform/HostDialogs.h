#pragma once
#include "platform/Api.h"

namespace platform {

// Makes the host utility package's dialogs (ExecOpenDlg, ExecSaveDlg, ShowQueryMsg) the
// platform's real dialogs, so the module's code and its tests reach the same ones.
PLATFORM_API void installHostDialogs();

}  // namespace platform
