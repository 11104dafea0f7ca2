// Pictures of every window of the editor in both languages, for a look at
// the layouts: qk715-screenshots [folder] (offscreen; the default folder is
// "screenshots").
#include "application.h"
#include "discovery.h"
#include "form.h"
#include "main_window.h"
#include "startup.h"
#include "theme.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>

namespace {

// Runs the event queue five times so that the layout, language and paint events queued by Show are
// handled before the window is grabbed.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    LDiscovery::KeepOnThisMachineUnlessSet();
    LApplication app(argc, argv);
    LApplyTheme(app);
    app.SetTitle(QStringLiteral("QK715 DSP PROCESSOR Editor V1.0"));
    app.SetExceptionPresenter([](const QString&, const QString& message) {
        std::fprintf(stderr, "exception: %s\n", qPrintable(message));
    });
    CreateWindows(app);
    fmMain->tmStartConnect->Stop(); // pictures only: no device search

    // The folder is the first argument, read in the local 8-bit encoding; mkpath also creates any
    // missing parent folders.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(folder);
    int written = 0;
    // Each language is picked through the main window's action named after it, when found, and
    // then every window is pictured. Each form therefore gives two files,
    // folder/objectName-language.png.
    for (const char* language : {"English", "ChineseSimplified"}) {
        if (auto* item = LFindControl<QAction>(fmMain, QString::fromLatin1(language)))
            item->trigger();
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* widget : windows) {
            auto* form = qobject_cast<LForm*>(widget);
            // Only LForm windows with an object name are pictured, because the object name also
            // makes the file name.
            if (!form || form->objectName().isEmpty())
                continue;
            form->Show();
            Settle();
            const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, form->objectName(), QString::fromLatin1(language));
            if (form->grab().save(file))
                ++written;
            else
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            if (form != fmMain)
                form->Hide();
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(folder));
    // The exit status is 1 when not one picture could be written, for example when the folder
    // cannot be written to.
    return written > 0 ? 0 : 1;
}
