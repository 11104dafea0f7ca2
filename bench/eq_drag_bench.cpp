// The EQ windows (an output's and an input's) under the mouse: one step of a band drag on its
// graph, from the mouse-move event on fftDraw through the frame handed to
// the transport, the curve timer's redraw and the graph repainted; and the
// first show of a window (its deferred build, the refresh it missed while
// unbuilt and its first paint).
//
// Offline: the main window has no transport; its commands are framed as for
// one and counted (the road through a transport is bench_link's). The drag
// is measured twice: on the real road, the event loop turned until the 1 ms
// curve timer has fired, and as work alone, the timer's handler called at
// once (without the timer's wait).
//
//   QT_QPA_PLATFORM=offscreen bench_eq_drag [drag steps]
#include "application.h"
#include "discovery.h"
#include "eq_window.h"
#include "eq_windows.h"
#include "counting_main.h"
#include "main_window.h"
#include "response_graph.h"
#include "theme.h"
#include "timer.h"
#include "unit_control.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
    double median;
    double p99;
    double max;
};

Stats Report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    const Stats s{ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.back()};
    std::printf("%-52s mean %7.3f ms  median %7.3f ms  p99 %7.3f ms  max %7.3f ms  (%zu)\n", what,
                sum / double(ms.size()), s.median, s.p99, s.max, ms.size());
    return s;
}

void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Settings that give every band of the EQ windows its own place.
void ShapeModel(LUnitControl& model)
{
    for (int c = 0; c < 12; ++c) {
        for (int b = 0; b < (c < 4 ? 5 : 7); ++b) {
            LPeqBand band;
            band.freqIndex = std::uint16_t(40 + 35 * b + c);
            band.gainCode = std::uint16_t(b % 2 ? 60 + 10 * b : 160 - 5 * b);
            band.qIndex = std::uint8_t(20 + 5 * b);
            band.type = std::uint8_t(b == 0 ? 1 : b == 6 ? 2 : 0);
            model.SetPeqBand(c, b, band, 0);
        }
        LCrossoverParams xo = model.GetCrossoverParams(c);
        xo.highPassFreq = 30;
        xo.highPassType = 8;
        xo.lowPassFreq = 270;
        xo.lowPassType = 10;
        model.SetHighPass(c, xo);
        model.SetLowPass(c, xo);
    }
}

void WaitExposed(QWidget& w)
{
    while (!(w.windowHandle() && w.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(); // the first paint
}

} // namespace

// The label of a figure of a window.
std::string Label(const LEqWindow& eq, const char* what) { return eq.objectName().toStdString() + ": " + what; }

struct DragFigures {
    Stats work;
    Stats road;
};

// Band drags on a shown window: the steps' times on the real road and as
// work alone, then their parts.
DragFigures MeasureDrag(LEqWindow& eq, CountingMain& window, LUnitControl& model, int steps, bool& failed)
{
    LMyFFTDrawPhase* graph = eq.fftDraw;
    const int band = 3;
    // The press on the band's marker as the window maps the pointer: the
    // nearest point to the marker's place on the graph that takes it.
    bool reported = false;
    auto grab = [&] {
        const QPoint block = graph->GetBlockPos(band) + QPoint(graph->PlotLeft(), graph->PlotTop());
        for (int r = 0; r <= 20; ++r) {
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    if (std::max(std::abs(dx), std::abs(dy)) != r)
                        continue;
                    const QPoint press = block + QPoint(dx, dy);
                    Mouse(graph, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
                    if (eq.dragPoint == band) {
                        if (press != block && !reported)
                            std::printf("band %d's marker lies at (%d, %d) on the graph; the window takes it at (%d, %d)\n",
                                        band + 1, block.x(), block.y(), press.x(), press.y());
                        reported = true;
                        return true;
                    }
                    Mouse(graph, QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
                }
            }
        }
        std::printf("no press near band %d's marker at (%d, %d) takes it (plot at %d, %d, %d x %d)\n", band + 1,
                    block.x(), block.y(), graph->PlotLeft(), graph->PlotTop(), graph->GetPlotWidth(),
                    graph->GetPlotHeight());
        return false;
    };
    auto release = [&] { Mouse(graph, QEvent::MouseButtonRelease, QPoint(0, 0), Qt::LeftButton, Qt::NoButton); };
    QCoreApplication::processEvents();
    const int w = graph->GetPlotWidth();
    const int h = graph->GetPlotHeight();
    // A path over the whole plot, left and right, up and down: every step
    // moves the band to another frequency or gain.
    auto pathPoint = [&](int i) {
        const int x = graph->PlotLeft() + 5 + (i * 7) % (w - 10);
        const int y = graph->PlotTop() + h / 2 + int(std::lround((h / 2 - 8) * std::sin(i * 0.37)));
        return QPoint(x, y);
    };
    int moved = 0;
    auto dragRun = [&](bool realTimer, int from) {
        std::vector<double> ms;
        if (!grab()) {
            failed = true;
            return std::vector<double>{0.0};
        }
        for (int i = from; i < from + steps; ++i) {
            const QPoint at = pathPoint(i);
            const std::size_t before = window.frames;
            const LPeqBand old = model.GetPeqBand(eq.channel, band);
            const auto start = Clock::now();
            Mouse(graph, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
            if (realTimer) {
                while (eq.tmMouseEqCurve->Enabled())
                    QCoreApplication::processEvents(QEventLoop::AllEvents);
            } else {
                eq.tmMouseEqCurveTimer();
            }
            graph->repaint();
            ms.push_back(Ms(Clock::now() - start));
            // Every step sends the band once; nearly all move it.
            const LPeqBand now = model.GetPeqBand(eq.channel, band);
            if (now.freqIndex != old.freqIndex || now.gainCode != old.gainCode)
                ++moved;
            if (window.frames != before + 1) {
                std::printf("drag step %d handed over %zu frames\n", i, window.frames - before);
                failed = true;
                break;
            }
        }
        if (moved < steps * 9 / 10) {
            std::printf("only %d of %d drag steps moved the band\n", moved, steps);
            failed = true;
        }
        moved = 0;
        release();
        return ms;
    };
    dragRun(false, 0); // warm-up
    const Stats work = Report(Label(eq, "drag step, work (timer handler called)").c_str(), dragRun(false, steps));
    const Stats road = Report(Label(eq, "drag step, real road (1 ms curve timer waited)").c_str(), dragRun(true, 2 * steps));
    std::printf("frame size %zu bytes, %zu frames\n", window.lastSize, window.frames);

    // Where a step goes: its parts on their own.
    std::vector<double> handler, timer, paint;
    if (!grab()) {
        failed = true;
        return {};
    }
    for (int i = 0; i < steps; ++i) {
        const QPoint at = pathPoint(i);
        const std::size_t before = window.frames;
        auto t0 = Clock::now();
        Mouse(graph, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        auto t1 = Clock::now();
        eq.tmMouseEqCurveTimer();
        auto t2 = Clock::now();
        graph->repaint();
        auto t3 = Clock::now();
        handler.push_back(Ms(t1 - t0));
        timer.push_back(Ms(t2 - t1));
        paint.push_back(Ms(t3 - t2));
        if (window.frames != before + 1) {
            std::printf("drag step %d handed over %zu frames\n", i, window.frames - before);
            failed = true;
            return {};
        }
    }
    release();
    Report("  mouse move to frame (band, fields, model)", handler);
    Report("  curve timer (section, total, graph page)", timer);
    Report("  fftDraw repainted", paint);
    return {work, road};

}

int main(int argc, char** argv)
{
    LDiscovery::KeepOnThisMachineUnlessSet();
    const int steps = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    LApplication app(argc, argv);
    LApplyTheme(app);
    LFakeHidBus bus;
    CountingMain window(&bus);
    fmMain = &window;
    window.FormCreate();
    window.tmStartConnect->Stop();
    window.show();
    WaitExposed(window);
    LUnitControl& model = *window.unitControl;
    ShapeModel(model);

    // ---- First show: the EQ windows as the start-up makes them (built on
    // demand), each refreshed once while unbuilt, then shown. Three rounds
    // of the twelve windows; the very first show of the process pays for
    // what Qt loads once and is reported apart.
    std::vector<double> build;
    std::vector<double> outputShow;
    std::vector<double> inputShow;
    double veryFirst = -1;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<LEqWindow>> windows;
        for (int c = 0; c < 12; ++c) {
            windows.push_back(std::make_unique<LEqWindow>(static_cast<TfmMainEditors&>(window),
                                                          c < 4 ? PeqInKind(c) : PeqOutKind(c - 3)));
            windows.back()->FormCreate();
            windows.back()->RefreshFromModel(model); // before the build: kept for it
        }
        for (auto& w : windows) {
            if (w->IsBuilt()) {
                std::printf("%s was built before it was shown\n", qPrintable(w->objectName()));
                return 1;
            }
            const auto start = Clock::now();
            w->Show();
            const auto built = Clock::now();
            WaitExposed(*w);
            const double ms = Ms(Clock::now() - start);
            if (veryFirst < 0)
                veryFirst = ms;
            else
                (w->Kind().IsInput() ? inputShow : outputShow).push_back(ms);
            build.push_back(Ms(built - start));
            w->hide();
        }
        windows.clear();
        QCoreApplication::processEvents();
    }
    std::printf("very first EQ window shown in %.2f ms (the process's first)\n", veryFirst);
    Report("EQ window built (show() returned)", build);
    const Stats outShow = Report("output EQ window first shown (build, refresh, paint)", outputShow);
    const Stats inShow = Report("input EQ window first shown (build, refresh, paint)", inputShow);

    // ---- The drag, on an output's window and an input's.
    app.CreateForm(fmPeqOut1, static_cast<TfmMainEditors&>(window), PeqOutKind(1));
    app.CreateForm(fmPeqInA, static_cast<TfmMainEditors&>(window), PeqInKind(0));
    bool failed = false;
    std::vector<DragFigures> drags;
    for (LEqWindow* eq : {fmPeqOut1, fmPeqInA}) {
        eq->RefreshFromModel(model);
        eq->Show();
        WaitExposed(*eq);
        drags.push_back(MeasureDrag(*eq, window, model, steps, failed));
        eq->hide();
    }
    bool dragGoals = !failed;
    for (const DragFigures& d : drags)
        dragGoals = dragGoals && d.road.median < 5.0 && d.road.p99 < 16.0 && d.work.median < 5.0;

    const bool goals = dragGoals && outShow.median < 50.0 && inShow.median < 50.0;
    std::printf("goals (drag median < 5 ms, p99 < 16 ms; first show < 50 ms): %s\n", goals ? "met" : "MISSED");
    return failed ? 1 : 0;
}
