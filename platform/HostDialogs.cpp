/*
 * Passes the host package's dialog calls on to the platform's dialog functions through one adapter
 * object.
 */
#include "platform/HostDialogs.h"

#include "host/Utils.h"
#include "platform/Dialogs.h"

namespace platform {
namespace {

class TPlatformHostDialogs : public THostDialogs {
public:
    bool ExecOpenDlg(std::string& fileName, const std::string& filter,
                     const std::string& initialDir) override {
        // The qualifier is needed: the plain name would find this member first.
        return platform::ExecOpenDlg(fileName, filter, initialDir);
    }
    bool ExecSaveDlg(std::string& fileName, const std::string& filter,
                     const std::string& defaultExt, const std::string& initialDir) override {
        return platform::ExecSaveDlg(fileName, filter, defaultExt, initialDir);
    }
    int ShowQueryMsg(const std::string& question) override {
        return platform::ShowQueryMsg(question);
    }
};

}  // namespace

void installHostDialogs() {
    // Static because the host is handed its address; calling again hands over the same object.
    static TPlatformHostDialogs dialogs;
    SetHostDialogs(&dialogs);
}

}  // namespace platform
