// A stand-in for the main window as the dialogs see it: texts come from the
// built-in tables in the chosen language, and every other call is recorded
// in order.
#pragma once

#include "cmd.h"
#include "main_services.h"
#include "text_table.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class FakeMain : public TfmMainServices {
public:
    struct Sent {
        LBytes frame;
        bool noCoalesce;
        int mode;
    };

    // With no transport open the main window drops every command.
    bool transportOpen = true;
    std::uint8_t deviceId = 1;
    QString language = QString::fromLatin1(kLanguageEnglish);

    std::vector<Sent> sent;
    QStringList calls;       // "send", "confirm 1", "confirm 0", "close", "reset 6" ...
    mutable QStringList lookedUp; // keys, in order
    std::vector<int> resets; // channels
    // Runs inside SetExitConfirmed and ResetEq, to look at the dialog then.
    std::function<void()> onConfirm;
    std::function<void()> onReset;

    void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) override
    {
        calls.append(QStringLiteral("send"));
        if (transportOpen)
            sent.push_back({cmd.Serialize(mode), noCoalesce, mode});
    }
    std::uint8_t GetDeviceId() const override { return deviceId; }
    QString LookupText(const QString& key) const override
    {
        lookedUp.append(key);
        return LTextTables::BuiltIn().LookupText(language, key);
    }
    QString Language() const override { return language; }
    void SetExitConfirmed(bool confirmed) override
    {
        calls.append(QStringLiteral("confirm %1").arg(confirmed ? 1 : 0));
        if (onConfirm)
            onConfirm();
    }
    void CloseMainWindow() override { calls.append(QStringLiteral("close")); }
    void ResetEq(int channel) override
    {
        calls.append(QStringLiteral("reset %1").arg(channel));
        resets.push_back(channel);
        if (onReset)
            onReset();
    }
};
