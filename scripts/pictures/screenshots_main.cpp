// Pictures of every window of the editor in both languages, for a look at
// the layouts: qk715-screenshots [folder] [--online] (offscreen; the default
// folder is "screenshots"). With --online the main window is also pictured
// connected to a simulated processor on 127.0.0.1 with a few settings of its
// own and moving levels (fmMain-Online-<language>.png).
#include "application.h"
#include "discovery.h"
#include "eq_window.h"
#include "combo_box.h"
#include "radio_button.h"
#include "form.h"
#include "image.h"
#include "main_window.h"
#include "picture_file.h"
#include "sim_server.h"
#include "startup.h"
#include "theme.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QElapsedTimer>
#include <QTimer>

#include <cmath>

#include <cstdio>

namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void SettleFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool SelectLanguage(const char* language)
{
    auto* item = LFindControl<QAction>(fmMain, QString::fromLatin1(language));
    if (item)
        item->trigger();
    return item != nullptr;
}

// A processor with settings a user might have made: gains, mutes, a
// polarity, two compressors, a link group, routing and names.
LParamImage OnlineSettings()
{
    LUnitControl theirs(nullptr);
    const std::uint16_t gains[12] = {280, 250, 265, 280, 200, 220, 280, 240, 180, 280, 260, 230};
    for (int c = 0; c < 12; ++c)
        theirs.SetGain(c, gains[c]);
    theirs.SetMute(2, 1);
    theirs.SetMute(11, 1);
    theirs.SetPolarity(6, 1);
    for (int channel : {5, 9}) { // compressors on Out 2 and Out 6
        LCompParams comp = theirs.GetCompParams(channel);
        comp.ratio = 6;
        theirs.SetCompParams(channel, comp);
    }
    theirs.SetMatrixMask(4, 0x3);
    theirs.SetMatrixMask(5, 0x3);
    theirs.SetLinkMask(8, 0x300); // Out 5 and Out 6 linked
    theirs.SetLinkMask(9, 0x300);
    const char* names[12] = {"Vocal", "Guitar", "Keys", "Playback", "Top L", "Top R", "Sub L", "Sub R",
                             "Fill L", "Fill R", "Mon 1", "Mon 2"};
    for (int c = 0; c < 12; ++c) {
        LUnitControl::ChannelName name{};
        for (std::size_t i = 0; names[c][i] && i < name.size(); ++i)
            name[i] = names[c][i];
        theirs.SetChannelName(c, name);
    }
    return theirs.Image();
}

// Settings a user might have made: an EQ on every channel with bands of several types
// (band 6 bypassed) and a crossover.
void SetDemoEq(LUnitControl& model)
{
    struct Band {
        int gainCode, freqIndex, qIndex, type;
    };
    const Band bands[7] = {{150, 40, 10, 1}, {80, 74, 22, 0}, {170, 125, 28, 0}, {95, 168, 16, 0},
                           {150, 206, 35, 0}, {60, 239, 44, 0}, {145, 272, 10, 2}};
    for (int channel = 0; channel < 12; ++channel) {
        for (int b = 0; b < (channel < 4 ? 5 : 7); ++b) {
            LPeqBand band;
            band.gainCode = std::uint16_t(bands[b].gainCode);
            band.freqIndex = std::uint16_t(bands[b].freqIndex);
            band.qIndex = std::uint8_t(bands[b].qIndex);
            band.type = std::uint8_t(bands[b].type);
            model.SetPeqBand(channel, b, band, b == 5 ? 1 : 0);
        }
        LCrossoverParams crossover = model.GetCrossoverParams(channel);
        crossover.highPassFreq = 20; // 31 Hz
        crossover.highPassType = 10; // LK -24dB
        crossover.lowPassFreq = 290;  // 16 kHz
        crossover.lowPassType = 8;   // BW -24dB
        model.SetHighPass(channel, crossover);
        model.SetLowPass(channel, crossover);
    }
    // Delays growing along the outputs (and the inputs), the last at 680 ms.
    for (int channel = 0; channel < 12; ++channel)
        model.SetDelay(channel, std::uint16_t(channel < 4 ? channel * 21760 : (channel - 4) * 4662));
    // Gates closing at -50 dB, compressors at -20 dB with 4:1 over a 6 dB knee.
    for (int input = 0; input < 4; ++input) {
        LGateParams gate = model.GetGateParams(input);
        gate.threshold = 100;
        model.SetGateParams(input, gate);
    }
    for (int output = 4; output < 12; ++output) {
        LCompParams comp = model.GetCompParams(output);
        comp.threshold = 140;
        comp.ratio = 9;
        comp.knee = 6;
        model.SetCompParams(output, comp);
    }
}

// An EQ window with band 3 selected, in the view asked for.
void ShowEqView(LEqWindow& window, bool phase)
{
    window.cbPeqBand->SetItemIndex(2);
    window.cbPeqBandChange();
    (phase ? window.rbShowPhase : window.rbShowGain)->SetChecked(true);
}

// The main window connected over TCP to a simulated processor, its meters
// moving, pictured in both languages.
int PictureOnline(const QString& folder)
{
    sim::LSimServer server;
    server.Processor().SetImage(ImageToBytes(OnlineSettings()));
    fmMain->deviceIp = 0x0100007F; // 127.0.0.1
    fmMain->devicePort = server.StartTcp(0);
    if (fmMain->devicePort == 0) {
        std::fprintf(stderr, "cannot start the simulated processor\n");
        return 0;
    }
    // Programme material: every channel breathing at its own pace, the
    // limiters of Out 2 and Out 6 working.
    double phase = 0;
    QTimer levels;
    QObject::connect(&levels, &QTimer::timeout, [&] {
        phase += 0.35;
        sim::LSimLevels now{};
        for (std::size_t c = 0; c < now.size(); ++c) {
            const double swing = std::sin(phase + double(c) * 0.9) * 0.5 + 0.5;
            now[c] = std::int8_t(-40 + std::lround(swing * (c == 5 ? 40 : 30)));
        }
        server.Processor().SetLevels(now);
        server.Processor().SetLimiterBits(0x22);
    });
    levels.start(50);
    fmMain->ConnectNet();
    SettleFor(2500);
    int written = 0;
    for (const char* language : {"English", "ChineseSimplified"}) {
        SelectLanguage(language);
        SettleFor(700);
        const QString file = QStringLiteral("%1/fmMain-Online-%2.png").arg(folder, QString::fromLatin1(language));
        if (SavePictureWhole(fmMain->grab().toImage(), file))
            ++written;
        else
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }
    levels.stop();
    fmMain->Disconnect();
    SettleFor(200);
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    LDiscovery::KeepOnThisMachineUnlessSet();
    // Every window whole, at its own size, as on a desktop.
    LUseOffscreenScreen(QSize(1920, 1080));
    LApplication app(argc, argv);
    SetUpApplication(app);
    app.SetExceptionPresenter([](const QString&, const QString& message) {
        std::fprintf(stderr, "exception: %s\n", qPrintable(message));
    });
    CreateWindows(app);
    fmMain->tmStartConnect->Stop(); // pictures only: no device search
    SetDemoEq(fmMain->Model());
    fmMain->RefreshAllWindows();

    QString folder = QStringLiteral("screenshots");
    bool online = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--online"))
            online = true;
        else
            folder = arg;
    }
    QDir().mkpath(folder);
    int written = 0;
    for (const char* language : {"English", "ChineseSimplified"}) {
        SelectLanguage(language);
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* widget : windows) {
            auto* form = qobject_cast<LForm*>(widget);
            if (!form || form->objectName().isEmpty())
                continue;
            form->Show();
            auto* eq = qobject_cast<LEqWindow*>(form);
            if (eq)
                ShowEqView(*eq, false);
            Settle();
            const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, form->objectName(), QString::fromLatin1(language));
            if (SavePictureWhole(form->grab().toImage(), file))
                ++written;
            else
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            if (eq) {
                // The phase view too.
                ShowEqView(*eq, true);
                Settle();
                const QString phase =
                    QStringLiteral("%1/%2-Phase-%3.png").arg(folder, form->objectName(), QString::fromLatin1(language));
                written += SavePictureWhole(eq->grab().toImage(), phase) ? 1 : 0;
                ShowEqView(*eq, false);
            }
            if (form != fmMain)
                form->Hide();
        }
    }
    if (online)
        written += PictureOnline(folder);
    std::printf("%d pictures in %s\n", written, qPrintable(folder));
    return written > 0 ? 0 : 1;
}
