#include "startup.h"

#include "about_dialog.h"
#include "application.h"
#include "channel_name_dialogs.h"
#include "copy_dialog.h"
#include "exit_dialog.h"
#include "forms.h"
#include "hid_data.h"
#include "information_dialog.h"
#include "link_dialog.h"
#include "lock_dialogs.h"
#include "main_window.h"
#include "matrix_window.h"
#include "memo_dialog.h"
#include "network_dialog.h"
#include "network_setup_dialog.h"
#include "peq_reset_dialog.h"
#include "preset_dialogs.h"
#include "process_dialog.h"
#include "window_lists.h"
#include "eq_windows.h"
#include "dynamics_windows.h"
#include "delay_window.h"
#include "rs232_code_viewer.h"
#include "test_signal_dialog.h"
#include "theme.h"

#include <QPixmap>
#include <QSplashScreen>

#include <functional>
#include <type_traits>

TfmHidData* fmHidData = nullptr;
TfmMemo* fmMemo = nullptr;
TfmAbout* fmAbout = nullptr;
TfmRs232Code* fmRs232Code = nullptr;
TfmRs232CodeEnglish* fmRs232CodeEnglish = nullptr;
TfmExit* fmExit = nullptr;
TfmInformation* fmInformation = nullptr;
TfmPeqRst* fmPeqRst = nullptr;
TfmProcess* fmProcess = nullptr;
TfmNetwork* fmNetwork = nullptr;
TfmNetworkSetup* fmNetworkSetup = nullptr;
TfmLockPassWord* fmLockPassWord = nullptr;
TfmLockSetup* fmLockSetup = nullptr;
TfmRecallPreset* fmRecallPreset = nullptr;
TfmStorePreset* fmStorePreset = nullptr;
TfmStoreName* fmStoreName = nullptr;
TfmMatrix* fmMatrix = nullptr;
TfmLinkSel* fmLinkSel = nullptr;
TfmChNameList* fmChNameList = nullptr;
TfmChannelName* fmChannelName = nullptr;
TfmCopy* fmCopy = nullptr;
TfmTest* fmTest = nullptr;

namespace {

// Opens a dialog modally unless it is already up.
template <class Form>
void ShowModalOnce(Form* form)
{
    if (form && !form->isVisible())
        form->ShowModal();
}

// The channel-name, copy and test-signal dialogs, and how the main window
// opens them; the test dialog follows every refresh from the model.
void CreateChannelWindows(LApplication& app)
{
    TfmMainChannels& channels = *fmMain;
    TfmMainLinks& links = *fmMain;
    app.CreateForm(fmChNameList, channels);
    app.CreateForm(fmChannelName, channels);
    app.CreateForm(fmCopy, links);
    app.CreateForm(fmTest, channels);
    LWindowLists& lists = LWindowLists::Get();
    lists.SetOpener(LWindowLists::Role::ChannelNameList, -1, [] { ShowModalOnce(fmChNameList); });
    lists.SetChannelNameEditor([](int channel, const QString& name) {
        if (!fmChannelName || fmChannelName->isVisible())
            return;
        fmChannelName->SetChannel(channel);
        fmChannelName->SetNameText(name);
        fmChannelName->ShowModal();
    });
    lists.SetOpener(LWindowLists::Role::ChannelCopy, -1, [] { ShowModalOnce(fmCopy); });
    lists.SetOpener(LWindowLists::Role::TestSignal, -1, [] { ShowModalOnce(fmTest); });
    lists.AddRefresh([] {
        if (fmTest)
            fmTest->RefreshFromModel();
    });
}

// An EQ window: created hidden, opened by the block diagram's EQ labels of
// its channel, reloaded with every window, marked stale by its link group,
// re-captioned on a language change and reset by the EQ-reset dialog.
void CreatePeqWindow(LApplication& app, LEqWindow*& instance, const LEqWindowKind& kind)
{
    app.CreateForm(instance, static_cast<TfmMainEditors&>(*fmMain), kind);
    LEqWindow** window = &instance;
    const int channel = kind.channel;
    LWindowLists& lists = LWindowLists::Get();
    lists.AddRefresh([window] {
        if (*window && fmMain)
            (*window)->RefreshFromModel(fmMain->Model());
    });
    lists.AddLanguage(kind.IsInput() ? LWindowLists::kPeqIns : LWindowLists::kPeqOuts, [window] {
        if (*window)
            (*window)->ChangeLanguage();
    });
    lists.SetOpener(LWindowLists::Role::PeqEditor, channel, [window] {
        if (*window)
            (*window)->Show();
    });
    lists.SetStaleMarker(LWindowLists::Role::PeqEditor, channel, [window] {
        if (*window)
            (*window)->needsRefresh = 1;
    });
    lists.SetEqReset(channel, [window] {
        if (*window)
            (*window)->ResetEq();
    });
}

// A gate or compressor window: created hidden, opened by the GATE or COMP
// label of its channel, reloaded with every window, marked stale by its
// link group, re-captioned on a language change, fed by the level replies.
template <class Window>
void CreateDynamicsWindow(LApplication& app, Window*& instance, int member, LWindowLists::Role role, int order)
{
    app.CreateForm(instance, static_cast<TfmMainEditors&>(*fmMain), member);
    Window** window = &instance;
    const int channel = instance->Kind().channel;
    LWindowLists& lists = LWindowLists::Get();
    lists.AddRefresh([window] {
        if (*window && fmMain)
            (*window)->RefreshFromModel(fmMain->Model());
    });
    lists.AddLanguage(order, [window] {
        if (*window)
            (*window)->ChangeLanguage();
    });
    lists.SetOpener(role, channel, [window] {
        if (*window)
            (*window)->Show();
    });
    lists.SetStaleMarker(role, channel, [window] {
        if (*window)
            (*window)->needsRefresh = 1;
    });
    std::function<void(int, int)> limit;
    if constexpr (std::is_same_v<Window, LCompWindow>) {
        limit = [window, channel](int c, int value) {
            if (*window && c == channel)
                (*window)->SetLimitMeter(float(value));
        };
    }
    lists.AddMeters(
        [window, channel](int c, int db) {
            if (*window && c == channel)
                (*window)->SetLevelMeter(float(db));
        },
        std::move(limit));
}

void CreateGateWindow(LApplication& app, LGateWindow*& instance, int input)
{
    CreateDynamicsWindow(app, instance, input, LWindowLists::Role::GateEditor, LWindowLists::kGates);
}

void CreateCompWindow(LApplication& app, LCompWindow*& instance, int output)
{
    CreateDynamicsWindow(app, instance, output, LWindowLists::Role::CompEditor, LWindowLists::kComps);
}

// The editor windows of the channels, in their order of creation (not that
// of their channels).
void CreateEditorWindows(LApplication& app)
{
    CreatePeqWindow(app, fmPeqInA, PeqInKind(0));
    CreatePeqWindow(app, fmPeqOut1, PeqOutKind(1));
    CreatePeqWindow(app, fmPeqOut2, PeqOutKind(2));
    CreatePeqWindow(app, fmPeqOut4, PeqOutKind(4));
    CreatePeqWindow(app, fmPeqOut3, PeqOutKind(3));
    CreatePeqWindow(app, fmPeqOut5, PeqOutKind(5));
    CreateCompWindow(app, fmCompOut8, 8);
    CreateGateWindow(app, fmGateInA, 0);
    CreateGateWindow(app, fmGateInB, 1);
    CreatePeqWindow(app, fmPeqOut7, PeqOutKind(7));
    CreatePeqWindow(app, fmPeqOut8, PeqOutKind(8));
    CreateGateWindow(app, fmGateInC, 2);
    CreateGateWindow(app, fmGateInD, 3);
    CreatePeqWindow(app, fmPeqInC, PeqInKind(2));
    CreatePeqWindow(app, fmPeqInD, PeqInKind(3));
    CreatePeqWindow(app, fmPeqInB, PeqInKind(1));
    CreatePeqWindow(app, fmPeqOut6, PeqOutKind(6));
    CreateCompWindow(app, fmCompOut1, 1);
    CreateCompWindow(app, fmCompOut2, 2);
    CreateCompWindow(app, fmCompOut3, 3);
    CreateCompWindow(app, fmCompOut4, 4);
    CreateCompWindow(app, fmCompOut5, 5);
    CreateCompWindow(app, fmCompOut6, 6);
    CreateCompWindow(app, fmCompOut7, 7);
}

// The delay windows: the inputs' (which nothing shows) and the outputs'
// (the DELAY labels of the outputs), both reloaded with every window; the
// outputs' follows the language.
void CreateDelayWindows(LApplication& app)
{
    TfmMainEditors& editors = *fmMain;
    app.CreateForm(fmInDelay, editors, LDelayWindow::InputKind());
    app.CreateForm(fmOutDelay, editors, LDelayWindow::OutputKind());
    LWindowLists& lists = LWindowLists::Get();
    lists.AddRefresh([] {
        if (fmInDelay && fmMain)
            fmInDelay->RefreshFromModel(fmMain->Model());
        if (fmOutDelay && fmMain)
            fmOutDelay->RefreshFromModel(fmMain->Model());
    });
    lists.AddLanguage(LWindowLists::kOutDelay, [] {
        if (fmOutDelay)
            fmOutDelay->ChangeLanguage();
    });
    lists.SetOpener(LWindowLists::Role::OutputDelay, -1, [] {
        if (fmOutDelay)
            fmOutDelay->Show();
    });
}

} // namespace

// The windows in their fixed order of creation. The windows of the delay,
// connection, preset, lock, channel, EQ, gate, compressor and matrix roles
// take their places in this order as they are built.
void CreateWindows(LApplication& app, LHidBackend* hidBackend)
{
    app.CreateForm(fmMain, hidBackend);
    app.CreateForm(fmHidData);
    app.CreateForm(fmMemo);
    app.CreateForm(fmAbout);
    CreateDelayWindows(app);
    app.CreateForm(fmRs232Code);
    app.CreateForm(fmRs232CodeEnglish);
    CreateChannelWindows(app);
    TfmMainServices& services = *fmMain;
    TfmMainLock& lock = *fmMain;
    TfmMainConnection& connection = *fmMain;
    app.CreateForm(fmExit, services);
    app.CreateForm(fmNetwork, connection);
    app.CreateForm(fmNetworkSetup, connection);
    app.CreateForm(fmProcess, static_cast<const TfmMainTexts&>(lock));
    app.CreateForm(fmInformation, services);
    app.CreateForm(fmLockPassWord, lock);
    TfmMainPresets& presets = *fmMain;
    app.CreateForm(fmRecallPreset, presets);
    app.CreateForm(fmStorePreset, presets);
    app.CreateForm(fmStoreName, presets, *fmRecallPreset, *fmStorePreset);
    LWindowLists::Get().SetPresetNameSink([](int preset, const std::string& name) {
        ShowPresetNameInLists(*fmRecallPreset, *fmStorePreset, preset, name);
    });
    TfmMainLinks& links = *fmMain;
    app.CreateForm(fmLinkSel, links);
    LWindowLists::Get().AddRefresh([] {
        if (fmLinkSel)
            fmLinkSel->ShowModelLinkMasks(); // the model's link masks
    });
    LWindowLists::Get().SetOpener(LWindowLists::Role::LinkSelection, -1, [] {
        if (fmLinkSel && !fmLinkSel->isVisible())
            fmLinkSel->ShowModal();
    });
    app.CreateForm(fmLockSetup, lock);
    app.CreateForm(fmPeqRst, services);
    CreateEditorWindows(app);
    // The routing matrix window comes last.
    app.CreateForm(fmMatrix, static_cast<TfmMatrixMainServices&>(*fmMain));
    LWindowLists::Get().AddRefresh([] {
        if (fmMatrix)
            fmMatrix->RefreshFromModel();
    });
    // Its level bars follow the level reply; its limiter bars are only ever
    // emptied, which they are from the start.
    LWindowLists::Get().AddMeters(
        [](int channel, int db) {
            if (fmMatrix)
                fmMatrix->SetLevelMeter(channel, float(db));
        },
        nullptr);
}

void SetUpApplication(LApplication& app)
{
    LApplyTheme(app);
    app.SetTitle(QStringLiteral("QK715 DSP PROCESSOR Editor V1.0"));
}

int RunEditor(int argc, char** argv)
{
    try {
        LApplication app(argc, argv);
        SetUpApplication(app);
        // The splash shows while the windows are made; the main window
        // hides it once it is up.
        QSplashScreen splash(QPixmap(QStringLiteral(":/dialogs/about.png")));
        splash.show();
        QApplication::processEvents();
        CreateWindows(app);
        fmMain->asScreen = &splash;
        app.Run();
        fmMain->asScreen = nullptr;
    } catch (...) {
        LApplication::HandleException(std::current_exception());
    }
    return 0;
}
