// The one place through which the main window reaches the other windows by
// role: the refresh from the model, the language change, the EQ reset, the
// preset lists, the connect dialog. Each window
// registers its part when it is created (the order of creation is the order
// of the lists); a role whose window does not exist does nothing, as a test
// of an empty window pointer would.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <string>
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
    void SetPresetNameSink(std::function<void(int, const std::string&)> sink) { presetNames_ = std::move(sink); }

    // Connect dialog.
    struct ConnectDialog {
        std::function<void()> startSearch; // a new search, shown modally
        std::function<void()> linkLost;
        std::function<void()> show;        // the dialog shown modally
        std::function<void(int)> reportTry; // the result of a connect try (0: failed)
        std::function<bool()> deviceFound;
        std::function<bool()> visible;
        std::function<void()> hide;
    };
    const ConnectDialog& Connect() const { return connect_; }
    void SetConnectDialog(ConnectDialog dialog) { connect_ = std::move(dialog); }

    void RefreshAllWindows() const;
    void ChangeLanguage() const;
    // Channel 0..11; anything else resets nothing.
    void ResetEq(int channel) const;
    void ShowPresetName(int preset, const std::string& name) const;
    // False when no connect dialog exists.
    bool StartDeviceSearch() const;
    void LinkLost() const;
    void ShowConnectDialog() const;
    void ReportTry(int result) const;

    // Forgets every registration (tests build the windows again).
    void Clear();

private:
    std::vector<std::function<void()>> refresh_;
    std::multimap<int, std::function<void()>> language_;
    std::array<std::function<void()>, 12> eqReset_;
    std::function<void(int, const std::string&)> presetNames_;
    ConnectDialog connect_;
};
