// The channel-name dialogs: one channel's name, opened from its name label
// on the block diagram, and the names of all twelve channels at once, opened
// from the menu. Names are eight bytes of GBK text padded with zero bytes
// (text8.h); a field takes at most eight bytes, and a name the user leaves as
// shown keeps the bytes it was read with.
#pragma once

#include "form.h"
#include "unit_control.h"

#include <QString>

#include <array>

class LBitmapButton;
class LEdit;
class LLabel;
class TfmMainChannels;

// The eight name bytes of a typed text: its GBK bytes up to the last whole
// character that fits eight bytes, the rest filled with zero bytes.
LUnitControl::ChannelName ChannelNameOfText(const QString& text);
// The text a name shows: its bytes up to the first zero byte, at most eight,
// decoded as GBK (a byte that is no GBK character shows as U+FFFD).
QString TextOfChannelName(const LUnitControl::ChannelName& name);

class TfmChannelName : public LForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 176;

    explicit TfmChannelName(TfmMainChannels& main);

    LLabel* lbChannel = nullptr;     // "InA :" .. "Out8 :"
    LLabel* lbChannelName = nullptr; // the caption over the field
    LEdit* edName = nullptr;         // at most eight characters
    LBitmapButton* btnOK = nullptr;
    LBitmapButton* bnCancel = nullptr;

    // The channel the dialog names (0..11; anything else is ignored); the
    // label reads "InA :" or "Out1 :".
    void SetChannel(int channel);
    int Channel() const { return channel_; }
    // The channel's current name into the field, without trailing blanks
    // and carriage returns.
    void SetNameText(const QString& text);

    void FormShow(LForm* sender);
    void FormActivate(LForm* sender);
    void btnOKClick(LBitmapButton* sender);
    void bnCancelClick(LBitmapButton* sender);

private:
    TfmMainChannels& main_;
    int channel_ = 0;
};

class TfmChNameList : public LForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 360;

    explicit TfmChNameList(TfmMainChannels& main);

    // edMatrixChNameInA..InD, edMatrixChNameOut1..Out8, by channel index.
    std::array<LEdit*, kChannelCount> edMatrixChName{};
    LBitmapButton* btnOK = nullptr;
    LBitmapButton* btnCancel = nullptr;

    // Every field gets the model's name of its channel.
    void FormShow(LForm* sender);
    // Sends the name of every channel whose field differs from the model,
    // in channel order, then closes.
    void btnOKClick(LBitmapButton* sender);
    void btnCancelClick(LBitmapButton* sender);

private:
    TfmMainChannels& main_;
};
