// Start-up of the editor: time from entering main to the main window shown
// (all windows created, the first refresh done), and the peak memory.
//
//   QT_QPA_PLATFORM=offscreen bench_startup
#include "application.h"
#include "discovery.h"
#include "eq_windows.h"
#include "form.h"
#include "main_window.h"
#include "startup.h"

#include <QCoreApplication>
#include <QWindow>

#include <chrono>
#include <cstdio>

#include <sys/resource.h>

int main(int argc, char** argv)
{
    LDiscovery::KeepOnThisMachineUnlessSet();
    const auto start = std::chrono::steady_clock::now();
    LApplication app(argc, argv);
    SetUpApplication(app);
    CreateWindows(app);
    fmMain->tmStartConnect->Stop(); // measure the start, not a device search
    const auto created = std::chrono::steady_clock::now();
    LForm* main = app.MainForm();
    main->Show();
    while (!(main->windowHandle() && main->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(); // the first paint
    const auto shown = std::chrono::steady_clock::now();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // The EQ windows build their controls when first shown: none is built
    // by the start.
    int eqBuilt = 0;
    int eqWindows = 0;
    for (int c = 0; c < 12; ++c) {
        eqWindows += PeqWindowOf(c) ? 1 : 0;
        eqBuilt += PeqWindowOf(c) && PeqWindowOf(c)->IsBuilt() ? 1 : 0;
    }
    std::printf("windows created after %.1f ms, main window shown after %.1f ms, peak memory %.1f MB, "
                "EQ windows built %d of %d\n",
                ms(created - start), ms(shown - start), double(usage.ru_maxrss) / 1024.0, eqBuilt, eqWindows);
    return 0;
}
