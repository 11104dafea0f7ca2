/*
 * Builds the test-signal dialog: four radio buttons for the source, and a list of sine frequencies
 * beside the sine button, in a group above an exit footer. A click or a list choice goes through
 * Choose, which sends the work-mode command with the source and the frequency index, notes an edit
 * in the model, stores both values and updates the main window's source display. RefreshFromModel
 * goes the other way and sets loading_ while it runs, so the handlers it triggers send nothing.
 */
#include "test_signal_dialog.h"

#include "ranges.h"

#include "bitmap_button.h"
#include "channel_dialog_look.h"
#include "cmd.h"
#include "combo_box.h"
#include "control.h"
#include "dialog_look.h"
#include "main_channel_services.h"
#include "radio_button.h"
#include "unit_control.h"

#include <QGroupBox>

#include <array>

namespace {

// These numbers are the radio buttons' Tags and the values that are both sent and stored as the
// work mode.
constexpr int kSourceAnalog = 0;
constexpr int kSourcePink = 1;
constexpr int kSourceWhite = 2;
constexpr int kSourceSine = 3;

constexpr int kGroupTop = 16;
constexpr int kRadioPitch = 38;
constexpr int kRadioHeight = 30;
constexpr int kListWidth = 128;

} // namespace

TfmTest::TfmTest(TfmMainChannels& main) : main_(main)
{
    using namespace LDialogLook;
    setObjectName(QStringLiteral("fmTest"));
    setFixedSize(kWidth, kHeight);
    SetCenterOnMainForm(true);

    // The group fills the height between its 16-pixel top and the footer, less 16 pixels.
    const int groupHeight = kHeight - kFooterHeight - kGroupTop - 16;
    gbSource = LChannelDialogLook::NewGroup(this, QStringLiteral("gbSource"));
    gbSource->setGeometry(kMargin, kGroupTop, kWidth - 2 * kMargin, groupHeight);

    const int pad = LChannelDialogLook::kGroupPadding;
    // Centres the four rows (three pitches plus one button height, 3 × 38 + 30 = 144 pixels) in
    // the group, then shifts them 4 pixels down.
    const int top = (groupHeight - 3 * kRadioPitch - kRadioHeight) / 2 + 4;
    struct Radio {
        LRadioButton** button;
        const char* name;
        int tag;
    };
    // From the top: the inputs, pink noise, white noise, the sine wave.
    const Radio radios[] = {{&rbAnalogIn, "rbAnalogIn", kSourceAnalog},
                            {&rbPinkNoise, "rbPinkNoise", kSourcePink},
                            {&rbWhiteNoise, "rbWhiteNoise", kSourceWhite},
                            {&rbSineWave, "rbSineWave", kSourceSine}};
    int y = top;
    for (const Radio& r : radios) {
        LRadioButton* button = LChannelDialogLook::NewRadio(gbSource, QString::fromLatin1(r.name), r.tag);
        // Each button's width leaves room on its right for the frequency list.
        button->setGeometry(pad + 4, y, gbSource->width() - 2 * pad - kListWidth - 12, kRadioHeight);
        // All four buttons share one handler, which reads the source from the sender's Tag.
        button->OnClick = [this](LRadioButton* sender) { rbAnalogInClick(sender); };
        *r.button = button;
        y += kRadioPitch;
    }
    rbAnalogIn->setChecked(true);

    QStringList items;
    for (const char* text : kSineFrequencyNames)
        items << QString::fromLatin1(text);
    cbSineFreq = LChannelDialogLook::NewList(gbSource, QStringLiteral("cbSineFreq"), items);
    // The list sits at the group's right edge, centred vertically on the sine button's row.
    cbSineFreq->setGeometry(gbSource->width() - pad - kListWidth,
                            rbSineWave->y() + (kRadioHeight - LChannelDialogLook::kFieldHeight) / 2, kListWidth,
                            LChannelDialogLook::kFieldHeight);
    cbSineFreq->OnChange = [this](LComboBox* sender) { cbSineFreqSelect(sender); };

    bnExit = LChannelDialogLook::NewExitFooter(this);
    bnExit->OnClick = [this](LBitmapButton* sender) { bnExitClick(sender); };
    SetDialogButtons(bnExit, bnExit);

    OnShow = [this](LForm* sender) { FormShow(sender); };
}

void TfmTest::FormShow(LForm*)
{
    // The captions come from the main window's text tables each time the dialog is shown.
    auto text = [this](const char* key) { return main_.LookupText(QString::fromLatin1(key)); };
    setWindowTitle(text("SID_TEST_TITLE"));
    bnExit->setText(text("SID_EXIT"));
    rbAnalogIn->setText(text("SID_ANALOG_IN"));
    rbWhiteNoise->setText(text("SID_WHITE_IN"));
    rbPinkNoise->setText(text("SID_PINK_IN"));
    rbSineWave->setText(text("SID_SINE_IN"));
}

void TfmTest::rbAnalogInClick(LRadioButton* sender)
{
    // Ignored while the main window refreshes or the dialog follows the model, so reloading never
    // sends commands.
    if (main_.IsRefreshing() || loading_)
        return;
    const int source = LTag(sender);
    // A Tag outside 0..3 sends nothing.
    if (source < kSourceAnalog || source > kSourceSine)
        return;
    // The list's frequency goes along with every source, so its choice is kept even when noise is
    // chosen.
    Choose(source, ChosenFrequency());
}

void TfmTest::cbSineFreqSelect(LComboBox*)
{
    if (main_.IsRefreshing() || loading_)
        return;
    // Read first: ChosenFrequency may reset an empty list to its first entry.
    const int frequency = ChosenFrequency();
    // Checked without running its click handler: the choice sends once.
    rbSineWave->setChecked(true);
    Choose(kSourceSine, frequency);
}

void TfmTest::bnExitClick(LBitmapButton*) { Close(); }

int TfmTest::ChosenFrequency()
{
    const int index = cbSineFreq->ItemIndex();
    // With no choice (-1) or an index past the list, the list is set to 0, the first frequency,
    // and 0 is sent.
    if (index >= 0 && index < int(kSineFrequencyNames.size()))
        return index;
    cbSineFreq->SetItemIndex(0);
    return 0;
}

void TfmTest::Choose(int source, int frequency)
{
    // The device id, the source and the frequency index, the last two cut to a byte each, sent
    // framed.
    main_.SendCommand(CM_MCS_WORK_MODE(main_.GetDeviceId(), static_cast<std::uint8_t>(source),
                                       static_cast<std::uint8_t>(frequency)),
                      true, kFramed);
    LUnitControl& model = main_.Model();
    model.NoteImageEdit();
    model.SetSineFreq(static_cast<std::uint16_t>(frequency));
    model.SetWorkMode(static_cast<std::uint16_t>(source));
    // Brings the lamp and label above the inputs in line with the new source.
    main_.ShowSignalSource();
}

void TfmTest::RefreshFromModel()
{
    const LUnitControl& model = main_.Model();
    // Done's destructor clears loading_ on every way out of this function, an exception included.
    loading_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{loading_};
    switch (model.GetWorkMode()) {
    case kSourceAnalog: rbAnalogIn->SetChecked(true); break;
    case kSourcePink: rbPinkNoise->SetChecked(true); break;
    case kSourceWhite: rbWhiteNoise->SetChecked(true); break;
    case kSourceSine: {
        rbSineWave->SetChecked(true);
        const int frequency = model.GetSineFreq();
        // An index beyond the list (from a file or the processor) shows no
        // frequency rather than a wrong one.
        cbSineFreq->SetItemIndex(frequency < int(kSineFrequencyNames.size()) ? frequency : -1);
        break;
    }
    default: break; // an unknown source leaves the buttons as they are
    }
}
