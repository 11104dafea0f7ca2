// How the application's windows meet the user: the titles a window manager
// shows, the window's hint, where each window opens, the unlock dialog's
// messages, the folder the file dialogs start in and the limiter lamp.
#include "about_dialog.h"
#include "application.h"
#include "bitmap_button.h"
#include "channel_name_dialogs.h"
#include "copy_dialog.h"
#include "exit_dialog.h"
#include "file_folder.h"
#include "forms.h"
#include "hid_data.h"
#include "information_dialog.h"
#include "label.h"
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
#include "rs232_code_viewer.h"
#include "startup.h"
#include "strip_widgets.h"
#include "test_signal_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../connect/scoped_env.h"
#include "app_test_util.h"

#include <ostream>

// Texts print as text in the test's messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

using namespace apptest;

namespace {

// The title a window manager shows for a window. Qt's platform windows
// (QPlatformWindow::formatWindowTitle) append a separator and the
// application's display name to the window's own title when a display name
// was set and the title does not already end with it. Without one set, the
// display name reads as the application's name and follows it.
QString ShownTitle(const QWidget& window)
{
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name + QStringLiteral(" probe"));
    const bool displayNameSet = QGuiApplication::applicationDisplayName() != QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name);
    const QString display = QGuiApplication::applicationDisplayName();
    const QString title = window.windowTitle();
    if (!displayNameSet || title.endsWith(display))
        return title;
    return title.isEmpty() ? display : title + QString::fromUtf8(" \u2014 ") + display;
}

// The application's windows, created once, with the main window shown at a
// place of its own (away from the screen's centre).
class WindowLookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static LFakeHidBus bus; // lives as long as the application's windows
        SetUpApplication(*LApplication::Instance());
        CreateApplicationWindows(bus);
        fmMain->move(260, 190);
        fmMain->Show();
        ASSERT_TRUE(PumpUntil([] { return fmMain->isVisible(); }));
    }
    // The suites after this one in the same process count the windows on
    // screen.
    static void TearDownTestSuite() { fmMain->hide(); }
};

TEST_F(WindowLookTest, TheWindowManagerShowsEachCaptionOnceAndTheApplicationKeepsItsTitle)
{
    EXPECT_EQ(LApplication::Instance()->Title(), QStringLiteral("QK715 DSP PROCESSOR Editor V1.0"));
    EXPECT_EQ(ShownTitle(*fmMain), QStringLiteral("QK715 DSP Processor Editor V1.0"));
    // Every other window shows its own caption too.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<LForm*>(window) != nullptr) {
            EXPECT_EQ(ShownTitle(*window), window->windowTitle()) << qPrintable(window->objectName());
        }
    }
}

// ---- The window's hint ----------------------------------------------------------------

// Asks `control` for its tooltip as the pointer resting on it would, and
// reports whether a tooltip then shows, and which.
QString ToolTipOver(QWidget* control)
{
    QToolTip::hideText();
    PumpUntil([] { return !QToolTip::isVisible(); });
    const QPoint at = control->rect().center();
    QHelpEvent request(QEvent::ToolTip, at, control->mapToGlobal(at));
    QApplication::sendEvent(control, &request);
    PumpFor(30);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(WindowLookTest, TheWindowsHintIsNotShownOverItsControls)
{
    const QString hint = QStringLiteral("QK715 DSP Processor Editor");
    EXPECT_EQ(fmMain->toolTip(), hint);
    const char* controls[] = {"imGainInA", "rzbMuteInA", "rzbPhaseOut3", "rzbMenuLink", "isGainOut8", "edGainInB"};
    for (const char* name : controls) {
        QWidget* control = LFindControl<QWidget>(fmMain, QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        ASSERT_TRUE(control->toolTip().isEmpty()) << name;
        EXPECT_EQ(ToolTipOver(control), QString()) << name;
    }
    // A control with a hint of its own still shows it.
    QWidget* mute = LFindControl<QWidget>(fmMain, QStringLiteral("rzbMuteOut1"));
    ASSERT_NE(mute, nullptr);
    mute->setToolTip(QStringLiteral("Mute"));
    EXPECT_EQ(ToolTipOver(mute), QStringLiteral("Mute"));
    mute->setToolTip(QString());
    QToolTip::hideText();
}

// ---- Where the windows open -----------------------------------------------------------

QPoint Centre(const QWidget* window) { return window->frameGeometry().center(); }

// Shows the window without waiting, notes its centre and hides it again.
QPoint CentreWhenShown(LForm* window)
{
    window->Show();
    const QPoint centre = Centre(window);
    window->Hide();
    return centre;
}

TEST_F(WindowLookTest, WindowsOpenCentredOnTheMainWindowUnlessPlacedOtherwise)
{
    const QPoint main = Centre(fmMain);
    ASSERT_NE(main, fmMain->screen()->availableGeometry().center());
    const struct {
        const char* name;
        LForm* window;
    } windows[] = {
        {"link selection", fmLinkSel},
        {"RS-232 code (English)", fmRs232CodeEnglish},
        {"RS-232 code (Chinese)", fmRs232Code},
        {"routing matrix", fmMatrix},
        {"message list", fmMemo},
        {"traffic monitor", fmHidData},
        {"about", fmAbout},
        {"exit", fmExit},
        {"information", fmInformation},
        {"EQ reset", fmPeqRst},
        {"lock setup", fmLockSetup},
        {"unlock", fmLockPassWord},
        {"ID and address setup", fmNetworkSetup},
        {"progress", fmProcess},
        {"store list", fmStorePreset},
        {"recall list", fmRecallPreset},
        {"channel names", fmChNameList},
        {"copy", fmCopy},
        {"test signal", fmTest},
    };
    for (const auto& w : windows) {
        ASSERT_NE(w.window, nullptr) << w.name;
        w.window->move(0, 0);
        EXPECT_EQ(CentreWhenShown(w.window), main) << w.name;
    }
    // The connect dialog opens in the middle of the screen.
    auto* connect = fmNetwork;
    connect->move(0, 0);
    EXPECT_EQ(CentreWhenShown(connect), connect->screen()->availableGeometry().center());
}

TEST_F(WindowLookTest, ADialogOpenedFromADialogOpensCentredOnItAndAboveIt)
{
    // An error message while the connect dialog (always on top) is up.
    auto* connect = fmNetwork;
    auto* information = fmInformation;
    QPoint informationCentre;
    QWindow* informationOwner = nullptr;
    bool informationShown = false;
    QTimer::singleShot(0, connect, [&] {
        QTimer::singleShot(0, information, [&] {
            informationShown = information->isVisible();
            informationCentre = Centre(information);
            informationOwner = information->windowHandle()->transientParent();
            information->Close();
        });
        fmInformation->SetMessage(QStringLiteral("Error data!"));
        information->ShowModal();
        connect->Hide();
    });
    connect->ShowModal();
    ASSERT_TRUE(informationShown);
    EXPECT_EQ(informationCentre, Centre(connect));
    EXPECT_NE(informationCentre, Centre(fmMain));
    EXPECT_EQ(informationOwner, connect->windowHandle());

    // Opened from the main window again, it is centred there.
    EXPECT_EQ(CentreWhenShown(information), Centre(fmMain));
}

// ---- The unlock dialog's messages -----------------------------------------------------

TEST_F(WindowLookTest, AWrongPasswordIsSaidInTheInformationWindow)
{
    auto* unlock = fmLockPassWord;
    QStringList informationTexts;
    int stockBoxes = 0;
    // Answers whatever message comes up, as the user would.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (fmInformation->isVisible()) {
            informationTexts.append(fmInformation->lbMessage->text());
            fmInformation->btnOK->click();
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
                ++stockBoxes;
                box->accept();
            }
    });
    answer.start(5);
    unlock->Show();
    unlock->btnOK->click(); // no processor: the submit is dropped
    unlock->SetCheckResult(TfmLockPassWord::kWrong);
    unlock->tmCheckTimer(unlock->tmCheck);
    EXPECT_EQ(stockBoxes, 0);
    EXPECT_EQ(informationTexts, QStringList{"Password Error!!"});
    EXPECT_TRUE(unlock->isVisible()); // the user may try again
    unlock->bnCancelClick(unlock->bnCancel);
}

// ---- Where the file dialogs start -----------------------------------------------------

TEST(FileDialogFolder, TheFirstStartIsTheDocumentsFolderWhenItExistsElseHome)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents")));
    const QString documents = home.filePath(QStringLiteral("Documents"));
    const struct {
        QString documents;
        QString start;
    } cases[] = {
        {documents, documents},
        {home.filePath(QStringLiteral("Missing")), home.path()},
        {QString(), home.path()},
        {home.filePath(QStringLiteral("Documents/../Missing")), home.path()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LFileDialogFolder::FirstStart(c.documents, home.path()), c.start) << qPrintable(c.documents);
}

TEST(FileDialogFolder, TheFolderOfTheChosenFileIsTheNextStartAndACancelKeepsIt)
{
    LFileDialogFolder folder;
    const QString first = folder.Start();
    EXPECT_FALSE(first.isEmpty());
    folder.Remember(QString()); // cancelled
    EXPECT_EQ(folder.Start(), first);
    QTemporaryDir chosen;
    ASSERT_TRUE(chosen.isValid());
    folder.Remember(chosen.filePath(QStringLiteral("live.prs")));
    EXPECT_EQ(folder.Start(), chosen.path());
    folder.Remember(QString());
    EXPECT_EQ(folder.Start(), chosen.path());
}

// The File menu's dialogs on a main window of their own, in a home folder of
// the test's own.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        window = NewOfflineWindow(bus);
        window->askForUploadFile = false;
    }
    void TearDown() override
    {
        window.reset();
        LWindowLists::Get().Clear();
    }

    // Runs `open` and answers the file dialog that it shows: notes the
    // folder it starts in, then chooses `file` (cancels when empty).
    QString StartFolderOf(const std::function<void()>& open, const QString& file)
    {
        QString start;
        bool seen = false;
        int tries = 0;
        QTimer answer;
        // Answers again on every tick while the dialog is still up.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            if (!seen) {
                seen = true;
                start = QDir(dialog->directory()).canonicalPath();
            }
            if (++tries > 1000) { // about 10 s: a failure rather than a hang
                ADD_FAILURE() << "the file dialog does not take " << file.toStdString();
                dialog->reject();
                return;
            }
            if (file.isEmpty()) {
                dialog->reject();
                return;
            }
            // A name field that has the focus ignores selectFile.
            if (QWidget* focus = dialog->focusWidget())
                focus->clearFocus();
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept(); // through its checks of the name
        });
        answer.start(10);
        open();
        return start;
    }

    QTemporaryDir home;
    ScopedEnv homeVariable{"HOME", home.path().toLocal8Bit()};
    ScopedEnv configVariable{"XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toLocal8Bit()};
    LFakeHidBus bus;
    std::unique_ptr<TfmMain> window;
};

TEST_F(FileDialogTest, TheDialogsStartInTheDocumentsFolderThenWhereTheLastFileWasChosen)
{
    const QString homePath = QDir(home.path()).canonicalPath();
    // No documents folder yet: the home folder.
    EXPECT_EQ(StartFolderOf([&] { window->OpenClick(); }, QString()), homePath);
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents")));
    EXPECT_EQ(StartFolderOf([&] { window->OpenClick(); }, QString()), homePath + QStringLiteral("/Documents"));

    // A settings file saved elsewhere: every dialog starts there from now on.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("shows/hall")));
    const QString hall = homePath + QStringLiteral("/shows/hall");
    EXPECT_EQ(StartFolderOf([&] { window->SaveClick(); }, hall + QStringLiteral("/evening.prs")),
              homePath + QStringLiteral("/Documents"));
    ASSERT_TRUE(QFileInfo::exists(hall + QStringLiteral("/evening.prs")));
    EXPECT_EQ(StartFolderOf([&] { window->OpenClick(); }, QString()), hall);
    EXPECT_EQ(StartFolderOf([&] { window->SaveClick(); }, QString()), hall); // a cancel keeps it
    EXPECT_EQ(StartFolderOf([&] { window->OpenClick(); }, QString()), hall);
}

// ---- The limiter lamp -------------------------------------------------------------------

// The mean colour of the lamp's face as drawn (its rounded corners left out).
QColor MeanFace(LLimitLamp& lamp)
{
    const QImage image = lamp.grab().toImage().convertToFormat(QImage::Format_RGB32);
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.redF();
            g += c.greenF();
            b += c.blueF();
            ++n;
        }
    return n > 0 ? QColor::fromRgbF(float(r / n), float(g / n), float(b / n)) : QColor();
}

TEST_F(WindowLookTest, TheLimiterLampIsPlainlyOffOrRed)
{
    const QList<LLimitLamp*> lamps = fmMain->findChildren<LLimitLamp*>();
    ASSERT_EQ(lamps.size(), 8);
    LLimitLamp& lamp = *lamps.front();
    ASSERT_GE(lamp.width(), 12);
    ASSERT_GE(lamp.height(), 8);

    lamp.SetPosition(0);
    const QColor off = MeanFace(lamp);
    lamp.SetPosition(100);
    const QColor on = MeanFace(lamp);
    lamp.SetPosition(0);

    // Off: an unlit grey, without a tinge of red.
    EXPECT_LT(off.hsvSaturationF(), 0.2) << qPrintable(off.name());
    EXPECT_LE(off.red(), std::max(off.green(), off.blue()) + 4) << qPrintable(off.name());
    // On: a clear, bright red.
    EXPECT_GT(on.hsvSaturationF(), 0.35) << qPrintable(on.name());
    const float hue = on.hsvHueF() * 360.0f;
    EXPECT_TRUE(hue < 20.0f || hue > 340.0f) << hue;
    EXPECT_GT(on.valueF() - off.valueF(), 0.3) << qPrintable(on.name()) << " " << qPrintable(off.name());
}

} // namespace
