// Qt's own dialogs and buttons speak the window's language.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>

#include "app/HostApplication.h"
#include "platform/Framework.h"

namespace {

TEST(QtTranslations, StandardButtonsAndFileDialogsInChinese) {
    // An application object must exist before the translators are installed and before a widget is
    // created.
    platform::TApplication::ensureQtApp();
    ASSERT_TRUE(LoadQtTranslations(*QCoreApplication::instance()))
        << "Qt's translations are installed (qt6-translations-l10n)";
    QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Save |
                             QDialogButtonBox::Cancel);
    for (auto which : {QDialogButtonBox::Yes, QDialogButtonBox::No, QDialogButtonBox::Save,
                       QDialogButtonBox::Cancel}) {
        const QString text = buttons.button(which)->text();
        // Two Latin letters in a row count as untranslated. A single one is allowed, because a
        // translated caption may carry its accelerator as in "(&Y)".
        EXPECT_FALSE(text.contains(QRegularExpression("[A-Za-z]{2,}"))) << text.toStdString();
    }
    QFileDialog dialog(nullptr, {}, {}, {});
    // A native dialog would take its labels from the system. With Qt's own dialog the label texts
    // go through the loaded translations.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_NE(dialog.labelText(QFileDialog::Accept), QStringLiteral("&Save"));
    EXPECT_NE(dialog.labelText(QFileDialog::Reject), QStringLiteral("&Cancel"));
}

}  // namespace
