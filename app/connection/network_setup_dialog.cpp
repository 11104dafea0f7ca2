/*
 * Builds and drives the ID and address setup dialog. The constructor lays out four octet fields in
 * an address group, two hidden radio buttons with manual checked, a hidden ID group and a Set/Exit
 * footer. Prepare, which Execute calls before the show, locks or unlocks the fields. Each show
 * refills the octets from the main window's device address and relabels everything through
 * LookupText. Leaving a field or pressing Return in it clamps its value and selects it, and a left
 * click selects it through a queued call from eventFilter. Set reads the fields back, checks the
 * ID and packs the octets into the main window's address word before closing.
 */
#include "network_setup_dialog.h"

#include "discovery.h"

#include "application.h"
#include "bitmap_button.h"
#include "dialog_look.h"
#include "edit.h"
#include "label.h"
#include "main_connection.h"
#include "radio_button.h"
#include "theme.h"

#include <QGroupBox>
#include <QMouseEvent>

namespace {

// Layout in pixels; the dialog height stacks the group top, the group, a gap of 22 and the footer,
// so 20 + 86 + 22 = 128 pixels sit above the footer.
constexpr int kWidth = 400;
constexpr int kGroupTop = 20;
constexpr int kGroupHeight = 86;
constexpr int kHeight = kGroupTop + kGroupHeight + 22 + LDialogLook::kFooterHeight;
constexpr int kOctetWidth = 58;
constexpr int kOctetHeight = 32;
constexpr int kDotWidth = 18;

// Both groups share this style with the theme's colours; a disabled group shows its title in the
// dim text colour, which is how the address group looks while a processor is online.
QString GroupStyle()
{
    return QStringLiteral("QGroupBox { border: 1px solid %1; border-radius: 6px; margin-top: 10px;"
                          " background: %2; }"
                          "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                          " left: 10px; padding: 0 4px; color: %3; }"
                          "QGroupBox::title:disabled { color: %4; }")
        .arg(LTheme::kBorder.name(), LTheme::kPanel.name(), LTheme::kAccent.name(), LTheme::kTextDim.name());
}

// Creates a centred numeric field of at most three digits, the shape shared by the octets and the
// ID.
LEdit* NewField(QWidget* parent, const QString& name)
{
    auto* field = new LEdit(QString(), parent);
    field->setObjectName(name);
    field->SetNumbersOnly(true);
    field->setMaxLength(3);
    field->setAlignment(Qt::AlignCenter);
    QFont font = field->font();
    font.setPixelSize(16);
    field->setFont(font);
    field->setAutoFillBackground(true);
    return field;
}

// The value of a field; an empty field (no number) counts as `empty`.
int FieldValue(const LEdit* field, int empty)
{
    bool ok = false;
    const int value = field->text().toInt(&ok);
    // Text that does not parse, such as an empty field, gives `empty`; every caller here passes 0.
    return ok ? value : empty;
}

} // namespace

const QColor TfmNetworkSetup::kLockedFieldColor{192, 192, 192};

QColor TfmNetworkSetup::EditableFieldColor() { return LTheme::kGroove; }

TfmNetworkSetup::TfmNetworkSetup(TfmMainConnection& main) : main_(main)
{
    using namespace LDialogLook;
    setObjectName(QStringLiteral("fmNetworkSetup"));
    setFixedSize(kWidth, kHeight);
    SetCenterOnMainForm(true);

    gbIpSetting = new QGroupBox(this);
    gbIpSetting->setObjectName(QStringLiteral("gbIpSetting"));
    gbIpSetting->setStyleSheet(GroupStyle());
    gbIpSetting->setGeometry(kMargin, kGroupTop, kWidth - 2 * kMargin, kGroupHeight);

    // The row of four fields and three dots is 4 × 58 + 3 × 18 = 286 pixels wide, and it is
    // centred by starting at half the group's spare width.
    const int rowWidth = 4 * kOctetWidth + 3 * kDotWidth;
    int x = (gbIpSetting->width() - rowWidth) / 2;
    const int y = 34;
    int index = 1;
    // All four octet fields share the edIp1 handlers, which act only on the sender, so the same
    // clamping and selection apply to each.
    for (LEdit** field : {&edIp1, &edIp2, &edIp3, &edIp4}) {
        *field = NewField(gbIpSetting, QStringLiteral("edIp%1").arg(index));
        (*field)->setGeometry(x, y, kOctetWidth, kOctetHeight);
        (*field)->OnEnter = [this](LEdit* sender) { edIp1Enter(sender); };
        (*field)->OnExit = [this](LEdit* sender) { edIp1Exit(sender); };
        (*field)->OnKeyDown = [this](LEdit* sender, int& key, Qt::KeyboardModifiers) { edIp1KeyPress(sender, key); };
        (*field)->installEventFilter(this);
        x += kOctetWidth;
        // Only the first three fields are followed by a dot, so x advances by a field and a dot
        // each time except after the fourth.
        if (index < 4) {
            auto* dot = new LLabel(QStringLiteral("."), gbIpSetting);
            QFont font = dot->font();
            font.setPixelSize(22);
            font.setBold(true);
            dot->setFont(font);
            dot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            dot->setGeometry(x, y, kDotWidth, kOctetHeight - 4);
            x += kDotWidth;
        }
        ++index;
    }

    // Manual or automatic address: both hidden, manual stays selected.
    rbManualSetting = new LRadioButton(QString(), this);
    rbManualSetting->setObjectName(QStringLiteral("rbManualSetting"));
    rbAutoSetting = new LRadioButton(QString(), this);
    rbAutoSetting->setObjectName(QStringLiteral("rbAutoSetting"));
    // Manual must stay checked because Prepare and bnSetClick read these buttons: with manual
    // checked the octets stay editable unless online, and Set writes the address.
    rbManualSetting->setChecked(true);
    rbManualSetting->hide();
    rbAutoSetting->hide();
    rbManualSetting->OnClick = [this](LRadioButton* sender) { rbManualSettingClick(sender); };
    rbAutoSetting->OnClick = [this](LRadioButton* sender) { rbAutoSettingClick(sender); };

    // The device ID: kept hidden.
    gbIdSetting = new QGroupBox(this);
    gbIdSetting->setObjectName(QStringLiteral("gbIdSetting"));
    gbIdSetting->setStyleSheet(GroupStyle());
    gbIdSetting->setGeometry(kMargin, kGroupTop, kWidth - 2 * kMargin, kGroupHeight);
    lbMessage = new LLabel(QString(), gbIdSetting);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbMessage->setGeometry(20, y, 140, kOctetHeight);
    edId = NewField(gbIdSetting, QStringLiteral("edId"));
    // The ID starts at 1, the lowest accepted value, until the user or ShowCurrentId replaces it.
    edId->setText(QStringLiteral("1"));
    edId->setGeometry(172, y, kOctetWidth + 10, kOctetHeight);
    edId->OnEnter = [this](LEdit* sender) { edIdEnter(sender); };
    edId->OnExit = [this](LEdit* sender) { edIdExit(sender); };
    edId->OnKeyDown = [this](LEdit* sender, int& key, Qt::KeyboardModifiers) { edIdKeyPress(sender, key); };
    edId->installEventFilter(this);
    gbIdSetting->hide();

    auto* footer = new LDialogFooter(this);
    footer->setGeometry(0, kHeight - kFooterHeight, kWidth, kFooterHeight);
    bnSet = NewButton(this, QStringLiteral("bnSet"));
    bnExit = NewButton(this, QStringLiteral("bnExit"));
    PlaceFooterButtons(this, {bnSet, bnExit});
    bnSet->OnClick = [this](LBitmapButton* sender) { bnSetClick(sender); };
    bnExit->OnClick = [this](LBitmapButton* sender) { bnExitClick(sender); };
    SetDialogButtons(bnSet, bnExit);

    // Gives every field its editable palette at once, so the colours are set before the first
    // Prepare.
    for (LEdit* field : Octets())
        SetFieldEditable(field, true);
    SetFieldEditable(edId, true);

    OnShow = [this](LForm* sender) { FormShow(sender); };
}

QString TfmNetworkSetup::Text(const char* key) const { return main_.LookupText(QString::fromLatin1(key)); }

// ---- Opening --------------------------------------------------------------------------

void TfmNetworkSetup::Prepare(bool online)
{
    // Online, the address group, both radio buttons and all fields are disabled; offline they are
    // enabled again, and the fields are editable unless the automatic address is checked.
    gbIpSetting->setEnabled(!online);
    rbManualSetting->setEnabled(!online);
    rbAutoSetting->setEnabled(!online);
    const bool editable = !(rbAutoSetting->Checked() || online);
    for (LEdit* field : Octets())
        SetFieldEditable(field, editable);
    SetFieldEditable(edId, editable);
}

void TfmNetworkSetup::Execute(bool online)
{
    Prepare(online);
    // A second Execute while the dialog already shows only calls Show instead of starting another
    // modal show.
    if (isVisible()) {
        Show();
        return;
    }
    ShowModal();
}

void TfmNetworkSetup::SetFieldEditable(LEdit* field, bool editable)
{
    field->setEnabled(editable);
    QPalette palette = field->palette();
    // The base colour is set for all three colour groups, so a locked (disabled) field keeps the
    // silver and an editable one keeps its colour whether the window is active or not.
    const QColor base = editable ? EditableFieldColor() : kLockedFieldColor;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, base);
    // Dark digits on the silver of a locked field.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x3a, 0x40, 0x48));
    field->setPalette(palette);
}

void TfmNetworkSetup::SetOctetsEditable(bool editable)
{
    for (LEdit* field : Octets())
        SetFieldEditable(field, editable);
}

void TfmNetworkSetup::FormShow(LForm*)
{
    // The octets are refilled from the main window on each show, so edits left in them by Exit are
    // discarded.
    ShowDeviceAddress();
    setWindowTitle(Text("SID_SET_NETWORK"));
    rbManualSetting->setText(Text("SID_MANU_NETWORK"));
    rbAutoSetting->setText(Text("SID_AUTO_NETWORK"));
    gbIdSetting->setTitle(Text("SID_INPUT_ID"));
    gbIpSetting->setTitle(Text("SID_IP_ADDRESS"));
    lbMessage->setText(Text("SID_NUMBER"));
    bnSet->setText(Text("SID_SET"));
    bnExit->setText(Text("SID_EXIT"));
}

// ---- Device address -----------------------------------------------------------------------

QString TfmNetworkSetup::AddressText() const { return LIpAddress::Text(main_.DeviceAddress()); }

void TfmNetworkSetup::ShowDeviceAddress()
{
    // The word holds the first octet in its lowest byte: 0x0A01A8C0 fills the fields with 192,
    // 168, 1 and 10.
    const quint32 word = main_.DeviceAddress();
    int shift = 0;
    for (LEdit* field : Octets()) {
        field->setText(QString::number((word >> shift) & 0xFF));
        shift += 8;
    }
}

// ---- Fields -----------------------------------------------------------------------------

bool TfmNetworkSetup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* field = qobject_cast<LEdit*>(watched);
        if (field && field->isEnabled()) {
            // The field places the caret first; the selection follows once
            // the press has been handled.
            QMetaObject::invokeMethod(
                field,
                [this, field] {
                    LGuard([&] {
                        if (field == edId)
                            edIdMouseDown(field);
                        else
                            edIp1MouseDown(field);
                    });
                },
                Qt::QueuedConnection);
        }
    }
    // The press is passed on, so the field still handles it before the queued selection runs.
    return LForm::eventFilter(watched, event);
}

void TfmNetworkSetup::CorrectOctet(LEdit* field)
{
    // "300" becomes "255" and an empty field becomes "0"; values in range, including ones with
    // leading zeros such as "007", stay as typed.
    if (FieldValue(field, 0) > kMaxOctet)
        field->setText(QString::number(kMaxOctet));
    else if (field->text().isEmpty())
        field->setText(QStringLiteral("0"));
}

void TfmNetworkSetup::CorrectId()
{
    // An empty ID counts as 0 and so becomes 1; "300" becomes "250".
    const int id = FieldValue(edId, 0);
    if (id > kMaxId)
        edId->setText(QString::number(kMaxId));
    else if (id < kMinId)
        edId->setText(QString::number(kMinId));
}

void TfmNetworkSetup::edIp1Enter(LEdit* sender) { sender->selectAll(); }

void TfmNetworkSetup::edIp1MouseDown(LEdit* sender) { sender->selectAll(); }

void TfmNetworkSetup::edIp1Exit(LEdit* sender)
{
    // The text is selected again only when the correction changed it, so the user sees the
    // replaced value.
    const QString before = sender->text();
    CorrectOctet(sender);
    if (sender->text() != before)
        sender->selectAll();
}

void TfmNetworkSetup::edIp1KeyPress(LEdit* sender, int& key)
{
    // 13 is the Return key; all other keys pass through untouched.
    if (key != 13)
        return;
    // Enter here only takes the value into range: the dialog stays.
    key = 0;
    CorrectOctet(sender);
    sender->selectAll();
}

void TfmNetworkSetup::edIdEnter(LEdit* sender) { sender->selectAll(); }

void TfmNetworkSetup::edIdMouseDown(LEdit* sender) { sender->selectAll(); }

void TfmNetworkSetup::edIdExit(LEdit* sender)
{
    const QString before = sender->text();
    CorrectId();
    if (sender->text() != before)
        sender->selectAll();
}

void TfmNetworkSetup::edIdKeyPress(LEdit* sender, int& key)
{
    if (key != 13)
        return;
    // As in the octet fields, clearing the key keeps Return from doing more here than the
    // correction.
    key = 0;
    CorrectId();
    sender->selectAll();
}

void TfmNetworkSetup::rbManualSettingClick(LRadioButton*) { SetOctetsEditable(true); }

void TfmNetworkSetup::rbAutoSettingClick(LRadioButton*) { SetOctetsEditable(false); }

// ---- Buttons ------------------------------------------------------------------------------

void TfmNetworkSetup::ShowCurrentId() { edId->setText(QString::number(main_.GetDeviceId())); }

void TfmNetworkSetup::bnSetClick(LBitmapButton*)
{
    // While the ID group is disabled, Set closes without applying either the ID or the address.
    if (!gbIdSetting->isEnabled()) {
        Close();
        return;
    }
    const int id = FieldValue(edId, 0);
    // An out-of-range ID is reported and the field shows the main window's ID again, but the
    // address below is still applied and the dialog still closes.
    if (id < kMinId || id > kMaxId) {
        main_.ShowInformation(Text("SID_ID_NUMBER_ERROR"));
        ShowCurrentId();
    } else {
        main_.SetDeviceId(id);
    }
    // The address is written only while manual is checked; 192, 168, 1 and 10 pack to 0x0A01A8C0,
    // the layout ShowDeviceAddress reads back, and a typed 300 would give 44.
    if (rbManualSetting->Checked()) {
        // Each octet is taken modulo 256; an empty field counts as 0.
        quint32 word = 0;
        int shift = 0;
        for (LEdit* field : Octets()) {
            word |= quint32(FieldValue(field, 0) & 0xFF) << shift;
            shift += 8;
        }
        main_.SetDeviceAddress(word);
    }
    Close();
}

void TfmNetworkSetup::bnExitClick(LBitmapButton*)
{
    // Exit puts the main window's ID back in its field; the octets are restored by
    // ShowDeviceAddress at the next show.
    ShowCurrentId();
    Close();
}
