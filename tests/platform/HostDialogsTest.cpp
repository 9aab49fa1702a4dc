// The host utility package's dialogs reach the platform's dialogs once installed.
#include <gtest/gtest.h>

#include "host/Utils.h"
#include "platform/Dialogs.h"
#include "platform/Framework.h"
#include "platform/HostDialogs.h"

namespace dialogs = platform::dialogs;

TEST(HostDialogs, HostUtilityDialogsReachThePlatformDialogs) {
    platform::TApplication::ensureQtApp();
    dialogs::reset();
    SetHostDialogs(nullptr);
    std::string name = "某路段-技术经济指标";
    EXPECT_FALSE(ExecSaveDlg(name, "导出EXCEL(*.XLS)|*.XLS", ".XLS", "/tmp"))
        << "without a provider the host's dialog is cancelled";

    platform::installHostDialogs();
    // The answer is queued before the call that consumes it.
    dialogs::answerSave(std::string("某路段-技术经济指标"));
    ASSERT_TRUE(ExecSaveDlg(name, "导出EXCEL(*.XLS)|*.XLS", ".XLS", "/tmp"));
    // The queued answer has neither folder nor extension; "/tmp" and ".XLS" from the call complete
    // it.
    EXPECT_EQ(name, "/tmp/某路段-技术经济指标.XLS");
    dialogs::answerOpen(std::string("/tmp/模板.rtf"));
    std::string chosen;
    ASSERT_TRUE(ExecOpenDlg(chosen, "RTF文件(*.rtf)|*.rtf", "/tmp"));
    EXPECT_EQ(chosen, "/tmp/模板.rtf");
    dialogs::answerQuestion(true);
    EXPECT_EQ(ShowQueryMsg("确定要删除当前选中的所有节点吗？"), idYes);
    // One save, one open and one question make three. The save refused before installation left no
    // entry.
    EXPECT_EQ(dialogs::history().size(), 3u);
    EXPECT_EQ(dialogs::pendingAnswers(), 0);
    // The provider outlasts the test body, so it is taken out again here.
    SetHostDialogs(nullptr);
}
