// A stand-in for the main window as the preset dialogs see it: texts from the
// built-in tables in the chosen language, a connection flag, and every store
// and recall recorded in order.
#pragma once

#include "main_preset_services.h"
#include "text_table.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class FakePresetMain : public TfmMainPresets {
public:
    struct Call {
        bool store; // false: recall
        int index;  // the list index of a store, the preset number of a recall
        std::string name; // the 14 name bytes of a store

        bool operator==(const Call&) const = default;
    };

    bool connected = true;
    QString language = QString::fromLatin1(kLanguageEnglish);
    std::vector<Call> calls;
    // Runs at each store or recall, after it has been recorded.
    std::function<void(const Call&)> onCall;

    bool IsConnected() const override { return connected; }
    void StorePreset(int listIndex, const std::array<std::uint8_t, kPresetNameSize>& name) override
    {
        Record({true, listIndex, std::string(name.begin(), name.end())});
    }
    void RecallPreset(int preset) override { Record({false, preset, {}}); }
    QString LookupText(const QString& key) const override
    {
        return LTextTables::BuiltIn().LookupText(language, key);
    }

private:
    void Record(const Call& call)
    {
        calls.push_back(call);
        if (onCall)
            onCall(call);
    }
};
