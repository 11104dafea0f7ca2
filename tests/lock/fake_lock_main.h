// A stand-in for the main window as the lock dialogs and the progress window
// see it: texts from the built-in tables in the chosen language; commands and
// the start of the disconnect timer and the messages of the information
// window recorded in order.
#pragma once

#include "cmd.h"
#include "main_lock_services.h"
#include "text_table.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class FakeLockMain : public TfmMainLock {
public:
    struct Sent {
        LBytes frame;
        bool noCoalesce;
        int mode;
        std::uint8_t Code() const { return frame.size() > 5 ? frame[5] : 0; }
        // The payload of the frame: bytes 6 .. length + 4.
        LBytes Payload() const
        {
            if (frame.size() < kFrameOverhead)
                return {};
            return LBytes(frame.begin() + 6, frame.end() - 3);
        }
    };

    std::uint8_t deviceId = 1;
    QString language = QString::fromLatin1(kLanguageEnglish);

    std::vector<Sent> sent;
    QStringList calls; // "send 2f", "disconnect timer", "information <text>", in order
    // Runs after each recorded command, with it.
    std::function<void(const Sent&)> onSend;

    void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) override
    {
        sent.push_back({cmd.Serialize(mode), noCoalesce, mode});
        calls.append(QStringLiteral("send %1").arg(cmd.GetCode(), 2, 16, QChar('0')));
        if (onSend)
            onSend(sent.back());
    }
    std::uint8_t GetDeviceId() const override { return deviceId; }
    void StartDisconnectTimer() override { calls.append(QStringLiteral("disconnect timer")); }
    void ShowInformation(const QString& text) override { calls.append(QStringLiteral("information ") + text); }
    QString LookupText(const QString& key) const override
    {
        return LTextTables::BuiltIn().LookupText(language, key);
    }
};
