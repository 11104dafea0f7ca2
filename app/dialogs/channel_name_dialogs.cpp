/*
 * Converts channel names between the device's fixed byte form and editable text, and implements
 * the two naming dialogs on top of TfmMainChannels. Each dialog reads names with GetChannelName
 * and localises its captions on show through LookupText. It writes back through SetChannelName
 * only the names the user changed, so bytes that do not decode cleanly survive an untouched field.
 * The single-channel dialog expects SetChannel and SetNameText before it shows; the list dialog
 * refills every field on each show.
 */
#include "channel_name_dialogs.h"

#include "channel_caption.h"

#include "bitmap_button.h"
#include "channel_dialog_look.h"
#include "dialog_look.h"
#include "edit.h"
#include "label.h"
#include "main_channel_services.h"
#include "text8.h"
#include "theme.h"

#include <QGroupBox>

#include <string>
#include <string_view>

LUnitControl::ChannelName ChannelNameOfText(const QString& text)
{
    // The zero filler is what TextOfChannelName's search for '\0' later stops at.
    return ToFixedField<kChannelNameSize>(text.toStdU16String(), '\0');
}

namespace {

QString WithoutTrailingBlanks(const QString& text)
{
    // Trims spaces and carriage returns from the end only. For "Mic  \r", end goes from 6 down to
    // 3 and the result is "Mic". A string of blanks yields the empty string.
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\r')))
        --end;
    return text.left(end);
}

} // namespace

QString TextOfChannelName(const LUnitControl::ChannelName& name)
{
    const std::string_view bytes(name.data(), name.size());
    // When all eight bytes are used, find returns npos and substr keeps the whole array, so an
    // unterminated name still decodes in full.
    return QString::fromStdU16String(FromText8(bytes.substr(0, bytes.find('\0'))));
}

// ---- One channel --------------------------------------------------------------------------

TfmChannelName::TfmChannelName(TfmMainChannels& main) : main_(main)
{
    using namespace LDialogLook;
    setObjectName(QStringLiteral("fmChannelName"));
    setFixedSize(kWidth, kHeight);
    SetCenterOnMainForm(true);

    const int titleWidth = 92;
    const int fieldLeft = kMargin + titleWidth;
    // The field starts right after the 92-pixel title column and ends at the right margin: 400 -
    // 20 - 112 = 268 pixels wide.
    const int fieldWidth = kWidth - kMargin - fieldLeft;
    lbChannelName = LChannelDialogLook::NewLabel(this, QStringLiteral("lbChannelName"), QString(), 13, LTheme::kTextDim);
    lbChannelName->setGeometry(fieldLeft, 24, fieldWidth, 20);

    lbChannel = LChannelDialogLook::NewLabel(this, QStringLiteral("lbChannel"), QString(), 22, LTheme::kAccent, true);
    lbChannel->setGeometry(kMargin, 50, titleWidth, 40);

    edName = LChannelDialogLook::NewNameField(this, QStringLiteral("edName"), kChannelNameSize);
    QFont nameFont = edName->font();
    nameFont.setPixelSize(17);
    edName->setFont(nameFont);
    edName->setGeometry(fieldLeft, 50, fieldWidth, 40);

    auto* footer = new LDialogFooter(this);
    footer->setGeometry(0, kHeight - kFooterHeight, kWidth, kFooterHeight);
    btnOK = NewButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"));
    bnCancel = NewButton(this, QStringLiteral("bnCancel"), QStringLiteral("Cancel"));
    PlaceFooterButtons(this, {btnOK, bnCancel});

    // Gives the label a caption before any caller picks a channel; an out-of-range channel passed
    // later leaves this one in place.
    SetChannel(0);

    OnShow = [this](LForm* sender) { FormShow(sender); };
    OnActivate = [this](LForm* sender) { FormActivate(sender); };
    btnOK->OnClick = [this](LBitmapButton* sender) { btnOKClick(sender); };
    bnCancel->OnClick = [this](LBitmapButton* sender) { bnCancelClick(sender); };
    // Enter in the field acts as OK.
    SetDialogButtons(btnOK, bnCancel);
}

void TfmChannelName::SetChannel(int channel)
{
    if (!IsChannel(channel))
        return;
    channel_ = channel;
    lbChannel->setText(ChannelCaption(channel) + QStringLiteral(" :"));
}

void TfmChannelName::SetNameText(const QString& text)
{
    edName->setText(WithoutTrailingBlanks(text));
}

void TfmChannelName::FormShow(LForm*)
{
    const QString title = main_.LookupText(QStringLiteral("SID_CH_NAME"));
    setWindowTitle(title);
    lbChannelName->setText(title);
    btnOK->setText(main_.LookupText(QStringLiteral("SID_EXIT_OK")));
    bnCancel->setText(main_.LookupText(QStringLiteral("SID_EXIT_CANCEL")));
}

void TfmChannelName::FormActivate(LForm*)
{
    edName->setEnabled(true);
    // Focus and selecting the whole text on every activation let typing replace the old name at
    // once.
    edName->setFocus(Qt::OtherFocusReason);
    edName->selectAll();
}

void TfmChannelName::btnOKClick(LBitmapButton*)
{
    // A name left as it shows keeps its bytes, also those that are no GBK
    // character (they show as U+FFFD and would come back as '?').
    const LUnitControl::ChannelName& current = main_.GetChannelName(channel_);
    // The field was filled through SetNameText, which trims blanks, so the comparison trims the
    // stored name the same way. Otherwise a name with trailing spaces would always look changed.
    const bool unchanged = edName->text() == WithoutTrailingBlanks(TextOfChannelName(current));
    const LUnitControl::ChannelName name = unchanged ? current : ChannelNameOfText(edName->text());
    // Shows the name as it will be stored, e.g. cut to the last whole character that fits.
    edName->setText(TextOfChannelName(name));
    Close();
    main_.SetChannelName(channel_, name);
}

void TfmChannelName::bnCancelClick(LBitmapButton*) { Close(); }

// ---- All twelve channels --------------------------------------------------------------------

TfmChNameList::TfmChNameList(TfmMainChannels& main) : main_(main)
{
    using namespace LDialogLook;
    using namespace LChannelDialogLook;
    setObjectName(QStringLiteral("fmChNameList"));
    setFixedSize(kWidth, kHeight);
    SetCenterOnMainForm(true);

    constexpr int kColumns = 4;
    constexpr int kColumnGap = 12;
    // Each row holds a caption, a 4-pixel gap, a field and a 10-pixel gap: 18 + 4 + 32 + 10 = 64
    // pixels.
    constexpr int kRowPitch = kCaptionHeight + 4 + kFieldHeight + 10;
    const int groupWidth = kWidth - 2 * kMargin;
    // With a 460-wide group, (460 - 28 - 36) / 4 gives 99-pixel cells.
    const int cellWidth = (groupWidth - 2 * kGroupPadding - (kColumns - 1) * kColumnGap) / kColumns;

    // Inputs in one row, outputs in two.
    struct Side {
        const char* name;
        const char* title;
        int first, count;
    };
    const Side sides[] = {{"gbInNames", " In ", 0, kInputCount}, {"gbOutNames", " Out ", kInputCount, kOutputCount}};
    int top = 16;
    for (const Side& side : sides) {
        // Rounds up: 4 inputs give 1 row and 8 outputs give 2.
        const int rows = (side.count + kColumns - 1) / kColumns;
        // The -10 drops the gap after the last row. Inputs give 26 + 64 - 10 + 14 = 94, and
        // outputs 158.
        const int height = kGroupTitleDepth + rows * kRowPitch - 10 + kGroupPadding;
        QGroupBox* group = NewGroup(this, QString::fromLatin1(side.name), QString::fromLatin1(side.title));
        group->setGeometry(kMargin, top, groupWidth, height);
        for (int i = 0; i < side.count; ++i) {
            const int c = side.first + i;
            const int x = kGroupPadding + (i % kColumns) * (cellWidth + kColumnGap);
            const int y = kGroupTitleDepth + (i / kColumns) * kRowPitch;
            LLabel* caption = NewLabel(group, QStringLiteral("lbChName") + ChannelCaption(c), ChannelCaption(c), 12,
                                       LTheme::kTextDim, true);
            caption->setGeometry(x + 2, y, cellWidth - 2, kCaptionHeight);
            LEdit* field = NewNameField(group, QStringLiteral("edMatrixChName") + ChannelCaption(c), kChannelNameSize);
            field->setGeometry(x, y + kCaptionHeight + 4, cellWidth, kFieldHeight);
            // The array is indexed by channel number, with outputs starting at kInputCount, which
            // is what FormShow and btnOKClick rely on.
            edMatrixChName[std::size_t(c)] = field;
        }
        // The output group starts 14 pixels below the input group: 16 + 94 + 14 = 124.
        top += height + 14;
    }

    auto* footer = new LDialogFooter(this);
    footer->setGeometry(0, kHeight - kFooterHeight, kWidth, kFooterHeight);
    btnOK = NewButton(this, QStringLiteral("btnOK"), QStringLiteral("Set"));
    btnCancel = NewButton(this, QStringLiteral("btnCancel"), QStringLiteral("Exit"));
    PlaceFooterButtons(this, {btnOK, btnCancel});

    OnShow = [this](LForm* sender) { FormShow(sender); };
    btnOK->OnClick = [this](LBitmapButton* sender) { btnOKClick(sender); };
    btnCancel->OnClick = [this](LBitmapButton* sender) { btnCancelClick(sender); };
    SetDialogButtons(btnOK, btnCancel);
}

void TfmChNameList::FormShow(LForm*)
{
    for (int c = 0; c < kChannelCount; ++c)
        edMatrixChName[std::size_t(c)]->setText(TextOfChannelName(main_.GetChannelName(c)));
    setWindowTitle(main_.LookupText(QStringLiteral("SID_CH_NAME_LIST")));
    btnOK->setText(main_.LookupText(QStringLiteral("SID_SET")));
    btnCancel->setText(main_.LookupText(QStringLiteral("SID_EXIT")));
}

void TfmChNameList::btnOKClick(LBitmapButton*)
{
    for (int c = 0; c < kChannelCount; ++c) {
        LEdit* field = edMatrixChName[std::size_t(c)];
        const LUnitControl::ChannelName& current = main_.GetChannelName(c);
        // A field left as it was filled keeps the channel's bytes.
        if (field->text() == TextOfChannelName(current))
            continue;
        // The second test catches text that decodes differently from how it was shown but encodes
        // back to exactly the stored bytes up to the first zero; such a field is not resent
        // either.
        const std::string typed = ToText8(field->text().toStdU16String());
        const std::string_view stored(current.data(), current.size());
        if (typed == stored.substr(0, stored.find('\0')))
            continue;
        const LUnitControl::ChannelName name = ChannelNameOfText(field->text());
        field->setText(TextOfChannelName(name));
        main_.SetChannelName(c, name);
    }
    Close();
}

void TfmChNameList::btnCancelClick(LBitmapButton*) { Close(); }
