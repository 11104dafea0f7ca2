// The ID and address setup: the processor's IPv4 address in four octet
// fields and, in a group the form keeps hidden, the device ID. "Set" applies
// both to the main window, "Exit" leaves without applying. While a processor
// is online the address cannot be edited. Return presses Set (Enter in a
// field only takes its value into range and selects it), Escape Exit.
#pragma once

#include "form.h"

#include <QColor>
#include <QString>

#include <array>

class LBitmapButton;
class LEdit;
class LLabel;
class LRadioButton;
class QGroupBox;
class TfmMainConnection;

class TfmNetworkSetup : public LForm {
    Q_OBJECT
public:
    // The ranges of the fields.
    static constexpr int kMaxOctet = 255;
    static constexpr int kMinId = 1;
    static constexpr int kMaxId = 250;
    // Background of the fields while they cannot be edited (silver), and
    // while they can (the window colour of text fields).
    static const QColor kLockedFieldColor;
    static QColor EditableFieldColor();

    explicit TfmNetworkSetup(TfmMainConnection& main);

    // The opening steps of the main window's network-setup command: with
    // `online` the address group is disabled and the fields locked; then the
    // dialog is shown modally.
    void Execute(bool online);
    // The steps of Execute before the show.
    void Prepare(bool online);

    // The device address as "%d.%d.%d.%d", first octet first.
    QString AddressText() const;
    // Puts the device address into the four octet fields.
    void ShowDeviceAddress();

    // Event handlers (the four octet fields share theirs).
    void FormShow(LForm* sender);
    void edIp1Enter(LEdit* sender);
    void edIp1MouseDown(LEdit* sender);
    void edIp1Exit(LEdit* sender);
    void edIp1KeyPress(LEdit* sender, int& key);
    void edIdEnter(LEdit* sender);
    void edIdMouseDown(LEdit* sender);
    void edIdExit(LEdit* sender);
    void edIdKeyPress(LEdit* sender, int& key);
    void rbManualSettingClick(LRadioButton* sender);
    void rbAutoSettingClick(LRadioButton* sender);
    void bnSetClick(LBitmapButton* sender);
    void bnExitClick(LBitmapButton* sender);

    QGroupBox* gbIpSetting = nullptr;
    LEdit* edIp1 = nullptr;
    LEdit* edIp2 = nullptr;
    LEdit* edIp3 = nullptr;
    LEdit* edIp4 = nullptr;
    LRadioButton* rbManualSetting = nullptr;
    LRadioButton* rbAutoSetting = nullptr;
    QGroupBox* gbIdSetting = nullptr;
    LEdit* edId = nullptr;
    LLabel* lbMessage = nullptr;
    LBitmapButton* bnSet = nullptr;
    LBitmapButton* bnExit = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString Text(const char* key) const;
    std::array<LEdit*, 4> Octets() const { return {edIp1, edIp2, edIp3, edIp4}; }
    void SetOctetsEditable(bool editable);
    static void SetFieldEditable(LEdit* field, bool editable);
    void CorrectOctet(LEdit* field);
    void CorrectId();
    void ShowCurrentId();

    TfmMainConnection& main_;
};
