// The main window's strips: time of the main window's refresh from the model
// (every strip, routing key, name and the test-signal display) and of one
// strip edit, from the typed gain text to the frame handed to the transport
// (alone and with all eight outputs linked). The frames are counted, not sent.
// Also the paint of the whole window and of one strip's meter (the meters
// repaint many times a second while online).
//
//   QT_QPA_PLATFORM=offscreen bench_strips
#include "application.h"
#include "discovery.h"
#include "control.h"
#include "edit.h"
#include "counting_main.h"
#include "main_window.h"
#include "theme.h"
#include "window_lists.h"

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void Report(const char* what, std::vector<double>& us)
{
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double v : us)
        sum += v;
    std::printf("%-44s mean %8.1f us  median %8.1f us  p99 %8.1f us  (%zu runs)\n", what, sum / double(us.size()),
                us[us.size() / 2], us[us.size() * 99 / 100], us.size());
}

template <class F>
double Time(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    LDiscovery::KeepOnThisMachineUnlessSet();
    LApplication app(argc, argv);
    LApplyTheme(app);
    LFakeHidBus bus;
    CountingMain window(&bus);
    fmMain = &window;
    window.FormCreate();
    window.tmStartConnect->Stop();
    window.show();
    QCoreApplication::processEvents();
    LUnitControl& model = *window.unitControl;

    // The refresh, with the model switching between two settings so that
    // every strip really changes.
    std::vector<double> refresh;
    for (int i = 0; i < 2000; ++i) {
        const bool odd = i % 2 != 0;
        for (int c = 0; c < kChannelCount; ++c) {
            model.SetGain(c, std::uint16_t(odd ? 40 + 20 * c : 300 - 10 * c));
            model.SetMute(c, odd ? 1 : 0);
            model.SetPolarity(c, odd ? 0 : 1);
        }
        for (int c = kInputCount; c < kChannelCount; ++c)
            model.SetMatrixMask(c, std::uint16_t(odd ? 0x0F : 1u << (c % 4)));
        model.SetWorkMode(odd ? 3 : 1);
        const std::size_t before = window.frames;
        refresh.push_back(Time([&] { window.RefreshMainWindow(); }));
        if (window.frames != before) {
            std::printf("the refresh sent %zu frames\n", window.frames - before);
            return 1;
        }
    }
    Report("main window refresh from the model", refresh);

    bool failed = false;
    auto edit = [&](const char* label, int runs) {
        auto* gain = LFindControl<LEdit>(&window, QStringLiteral("edGainOut3"));
        std::vector<double> us;
        for (int i = 0; i < runs; ++i) {
            gain->setText(i % 2 ? QStringLiteral("-12.5") : QStringLiteral("+3.1dB"));
            const std::size_t before = window.frames;
            us.push_back(Time([&] {
                int key = 13;
                window.edGainInAKeyDown(gain, key);
            }));
            if (window.frames != before + 1) {
                std::printf("an edit handed over %zu frames\n", window.frames - before);
                failed = true;
                return;
            }
        }
        Report(label, us);
    };
    edit("strip edit: typed gain to frame", 5000);
    model.SetLinkMask(4, 0xFF); // Out 1 leads all outputs
    model.SetLinkMask(6, 0);
    edit("strip edit, eight outputs linked", 5000);
    std::printf("frame size %zu bytes\n", window.lastSize);

    std::vector<double> paint;
    for (int i = 0; i < 200; ++i)
        paint.push_back(Time([&] { window.repaint(); }));
    Report("the whole main window painted", paint);
    auto* meter = LFindControl<QWidget>(&window, QStringLiteral("pbLevelOut3"));
    if (!meter) {
        std::printf("no meter pbLevelOut3\n");
        return 1;
    }
    std::vector<double> meterPaint;
    for (int i = 0; i < 2000; ++i)
        meterPaint.push_back(Time([&] { meter->repaint(); }));
    Report("one strip meter painted", meterPaint);

    std::vector<double> lookup;
    for (int i = 0; i < 500; ++i)
        lookup.push_back(Time([&] {
            if (!LFindControl<QWidget>(&window, QStringLiteral("rzbPhaseOut8")))
                std::printf("no rzbPhaseOut8\n");
        }));
    Report("a control found by its name", lookup);

    std::vector<double> disable;
    for (int i = 0; i < 100; ++i)
        disable.push_back(Time([&] {
            window.setEnabled(i % 2 != 0);
            window.repaint();
        }));
    Report("main window disabled or enabled, painted", disable);

    // Where a whole paint goes: each visible control painted on its own
    // (without its children), the medians summed by kind of control.
    window.setEnabled(true);
    QImage page(window.size(), QImage::Format_ARGB32_Premultiplied);
    std::map<QString, std::pair<double, int>> byKind;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
            continue;
        std::vector<double> us;
        for (int i = 0; i < 15; ++i)
            us.push_back(Time([&] { w->render(&page, QPoint(), QRegion(), QWidget::DrawWindowBackground); }));
        std::sort(us.begin(), us.end());
        auto& [sum, count] = byKind[QString::fromLatin1(w->metaObject()->className())];
        sum += us[us.size() / 2];
        ++count;
    }
    std::vector<std::pair<double, QString>> kinds;
    for (const auto& [kind, total] : byKind)
        kinds.emplace_back(total.first, kind + QStringLiteral(" x%1").arg(total.second));
    std::sort(kinds.rbegin(), kinds.rend());
    std::printf("paint by kind of control (medians summed; window %dx%d):\n", window.width(), window.height());
    for (std::size_t i = 0; i < kinds.size() && i < 12; ++i)
        std::printf("  %-40s %8.1f us\n", qPrintable(kinds[i].second), kinds[i].first);
    return failed ? 1 : 0;
}
