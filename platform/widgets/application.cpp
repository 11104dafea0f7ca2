#include "application.h"

#include "call_queue.h"

#include "form.h"
#include "theme.h"

#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QTemporaryFile>
#include <QSpacerItem>
#include <QtDebug>

#include <cstdlib>

namespace {

// The width a title bar needs for `title`. Window managers draw titles
// bold, in the title font of the platform's settings; the window's icon and
// each of up to three buttons take about twice the line height, and the
// bar has margins.
int TitleBarWidth(const QString& title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 10 * metrics.height();
}

} // namespace

struct LApplication::OwnedForm {
    std::unique_ptr<LForm> form;
    std::function<void()> clearPointer;
};

namespace {

// The screen file of this process (LUseOffscreenScreen): read by the
// platform while the application object is made, removed right after.
struct OffscreenScreenFile {
    QString path;
    QByteArray platformBefore; // QT_QPA_PLATFORM as it was
};

OffscreenScreenFile& ScreenFile()
{
    static OffscreenScreenFile file;
    return file;
}

void RemoveScreenFile()
{
    OffscreenScreenFile& file = ScreenFile();
    if (file.path.isEmpty())
        return;
    QFile::remove(file.path);
    // A program started from here names its own screens (or takes the
    // platform's), never a file that is gone.
    qputenv("QT_QPA_PLATFORM", file.platformBefore);
    file.path.clear();
}

} // namespace

void LUseOffscreenScreen(QSize size)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen" || !ScreenFile().path.isEmpty())
        return;
    // The platform reads its screens from a file named in its options. Each
    // process writes a file of its own, under a name no other process uses,
    // and removes it once its application object has read it: no process
    // ever replaces or removes a file that another one may be reading.
    QTemporaryFile file(QDir(QDir::tempPath())
                            .filePath(QStringLiteral("qk715-offscreen-%1x%2-XXXXXX.json").arg(size.width()).arg(size.height())));
    file.setAutoRemove(false);
    if (!file.open())
        return;
    const QByteArray text = QStringLiteral(R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                                .arg(size.width())
                                .arg(size.height())
                                .toUtf8();
    const QString path = file.fileName();
    const bool written = file.write(text) == text.size() && file.flush();
    file.close();
    if (!written) {
        QFile::remove(path);
        return;
    }
    ScreenFile() = {path, qgetenv("QT_QPA_PLATFORM")};
    // Also gone when no application object is ever made.
    static const bool removedAtExit = std::atexit(RemoveScreenFile) == 0;
    (void)removedAtExit;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

LApplication::LApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The platform has read its screens.
    RemoveScreenFile();
    // Only closing the main window ends the run; other windows just hide.
    setQuitOnLastWindowClosed(false);
    LApplyTheme(*this);
    presenter_ = &LApplication::ShowExceptionBox;
    // What a call posted from another thread lets escape reaches the
    // exception dialog too.
    LCallQueue::SetExceptionHandler([](std::exception_ptr error) { HandleException(error); });
}

LApplication::~LApplication()
{
    LCallQueue::SetExceptionHandler(nullptr);
    while (!forms_.empty()) {
        OwnedForm owned = std::move(forms_.back());
        forms_.pop_back();
        owned.form.reset();
        owned.clearPointer();
    }
    mainForm_ = nullptr;
}

LApplication* LApplication::Instance()
{
    return dynamic_cast<LApplication*>(QCoreApplication::instance());
}

void LApplication::SetTitle(const QString& title)
{
    // Not the display name: Qt's platform windows append that to every
    // window's own title, and each window carries its full caption itself.
    title_ = title;
}

void LApplication::Adopt(std::unique_ptr<LForm> form, std::function<void()> clearPointer)
{
    if (mainForm_ == nullptr)
        mainForm_ = form.get();
    forms_.push_back(OwnedForm{std::move(form), std::move(clearPointer)});
}

void LApplication::RunCreate(LForm* form)
{
    if (form->OnCreate)
        form->OnCreate(form);
}

int LApplication::Run()
{
    if (mainForm_ != nullptr)
        mainForm_->Show();
    return exec();
}

void LApplication::SetExceptionPresenter(ExceptionPresenter presenter)
{
    presenter_ = std::move(presenter);
}

void LApplication::ShowExceptionBox(const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::Ok);
    // The box sizes itself to its layout's minimum width (and to the title
    // in the plain font with a little room, too little for a real title
    // bar): an empty item of the title bar's width widens it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(TitleBarWidth(title), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}

QString LApplication::ExceptionMessage(const std::exception_ptr& error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
    if (!message.isEmpty() && !message.endsWith(u'.'))
        message += u'.';
    return message;
}

void LApplication::HandleException(const std::exception_ptr& error)
{
    const QString message = ExceptionMessage(error);
    LApplication* app = Instance();
    if (app == nullptr || !app->presenter_) {
        qWarning("Unhandled exception: %s", qPrintable(message));
        return;
    }
    // The dialog itself may fail (or its handlers throw): that must not
    // leave here either.
    try {
        app->presenter_(app->title_, message);
    } catch (...) {
        qWarning("The exception dialog failed for: %s", qPrintable(message));
    }
}

bool LApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}
