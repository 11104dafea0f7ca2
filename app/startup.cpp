#include "startup.h"

#include "about_dialog.h"
#include "application.h"
#include "exit_dialog.h"
#include "forms.h"
#include "hid_data.h"
#include "information_dialog.h"
#include "main_window.h"
#include "memo_dialog.h"
#include "peq_reset_dialog.h"
#include "rs232_code_viewer.h"
#include "theme.h"

TfmHidData* fmHidData = nullptr;
TfmMemo* fmMemo = nullptr;
TfmAbout* fmAbout = nullptr;
TfmRs232Code* fmRs232Code = nullptr;
TfmRs232CodeEnglish* fmRs232CodeEnglish = nullptr;
TfmExit* fmExit = nullptr;
TfmInformation* fmInformation = nullptr;
TfmPeqRst* fmPeqRst = nullptr;

// The windows in their fixed order of creation. The windows of the delay,
// connection, preset, lock, channel, EQ, gate, compressor and matrix roles
// take their places in this order as they are built.
void CreateWindows(LApplication& app, LHidBackend* hidBackend)
{
    app.CreateForm(fmMain, hidBackend);
    app.CreateForm(fmHidData);
    app.CreateForm(fmMemo);
    app.CreateForm(fmAbout);
    app.CreateForm(fmRs232Code);
    app.CreateForm(fmRs232CodeEnglish);
    app.CreateForm(fmExit, static_cast<TfmMainServices&>(*fmMain));
    app.CreateForm(fmInformation, static_cast<TfmMainServices&>(*fmMain));
    app.CreateForm(fmPeqRst, static_cast<TfmMainServices&>(*fmMain));
}

int RunEditor(int argc, char** argv)
{
    try {
        LApplication app(argc, argv);
        LApplyTheme(app);
        app.SetTitle(QStringLiteral("QK715 DSP PROCESSOR Editor V1.0"));
        CreateWindows(app);
        app.Run();
    } catch (...) {
        LApplication::HandleException(std::current_exception());
    }
    return 0;
}
