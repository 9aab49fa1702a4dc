#pragma once

// Prepares the process for the module's windows: the Qt application of the reference host
// (which catches what an event handler raises, tells the user and goes on, so the document
// stays open and intact), the off-screen platform when there is no display, and the real
// dialogs as the host utility package's dialogs.
void PrepareHostApplication();

class QCoreApplication;
// Installs Qt's own translations of its dialogs and buttons (Chinese for this window's
// language); false when none is installed.
bool LoadQtTranslations(QCoreApplication& app);
