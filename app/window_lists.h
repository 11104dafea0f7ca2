// The one place through which the main window reaches the other windows by
// role: the refresh from the model, the language change, the EQ reset, the
// preset lists and the meters. Each window
// registers its part when it is created (the order of creation is the order
// of the lists); a role whose window does not exist does nothing, as a test
// of an empty window pointer would.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class LWindowLists {
public:
    static LWindowLists& Get();

    // Order of the language change among the editor windows (gates, then
    // compressors, the output delay, input EQs, output EQs).
    enum LanguageOrder { kMainWindowParts = 0, kGates = 100, kComps = 200, kOutDelay = 300, kPeqIns = 400, kPeqOuts = 500 };

    void AddRefresh(std::function<void()> refresh) { refresh_.push_back(std::move(refresh)); }
    // `order` sorts the calls; equal orders keep the order of registration.
    void AddLanguage(int order, std::function<void()> change) { language_.emplace(order, std::move(change)); }
    void SetEqReset(int channel, std::function<void()> reset);
    // Meters of the gate, compressor and matrix windows: each gets every
    // channel's level in dB (channel 0..11) and every output's limiter value
    // (channel 4..11, 0 or 100).
    void AddMeters(std::function<void(int channel, int db)> level, std::function<void(int channel, int value)> limit);
    void ShowLevel(int channel, int db) const;
    void ShowLimit(int channel, int value) const;

    void SetPresetNameSink(std::function<void(int, const std::string&)> sink) { presetNames_ = std::move(sink); }

    // Windows that the block diagram and the menus of the main window open.
    // Each window registers how it is shown, per channel index for the
    // editors of one channel (the EQ window of channel 0..11, the gate of
    // 0..3, the compressor of 4..11) and with channel -1 for the others.
    enum class Role {
        PeqEditor,
        GateEditor,
        CompEditor,
        OutputDelay,
        LinkSelection,
        ChannelCopy,
        TestSignal,
        ChannelNameList,
    };
    void SetOpener(Role role, int channel, std::function<void()> open);
    // Shows the window of the role and channel; false (nothing shown) when
    // none has registered.
    bool Open(Role role, int channel = -1) const;
    // How the editor window of a role and channel is marked to reload from
    // the model when next activated.
    void SetStaleMarker(Role role, int channel, std::function<void()> mark);
    void MarkStale(Role role, int channel) const;
    // The channel-name dialog: opened for a channel with the name its label
    // shows.
    void SetChannelNameEditor(std::function<void(int channel, const QString& name)> edit)
    {
        channelNameEditor_ = std::move(edit);
    }
    bool EditChannelName(int channel, const QString& name) const;

    void RefreshAllWindows() const;
    void ChangeLanguage() const;
    // Channel 0..11; anything else resets nothing.
    void ResetEq(int channel) const;
    void ShowPresetName(int preset, const std::string& name) const;

    // Forgets every registration (tests build the windows again).
    void Clear();

private:
    std::vector<std::function<void()>> refresh_;
    std::multimap<int, std::function<void()>> language_;
    std::array<std::function<void()>, 12> eqReset_;
    std::function<void(int, const std::string&)> presetNames_;
    std::vector<std::function<void(int, int)>> levelMeters_;
    std::vector<std::function<void(int, int)>> limitMeters_;
    std::map<std::pair<Role, int>, std::function<void()>> openers_;
    std::map<std::pair<Role, int>, std::function<void()>> staleMarkers_;
    std::function<void(int, const QString&)> channelNameEditor_;
};
