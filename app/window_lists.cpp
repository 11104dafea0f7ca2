#include "window_lists.h"

LWindowLists& LWindowLists::Get()
{
    static LWindowLists lists;
    return lists;
}

void LWindowLists::SetEqReset(int channel, std::function<void()> reset)
{
    if (channel >= 0 && channel < int(eqReset_.size()))
        eqReset_[std::size_t(channel)] = std::move(reset);
}

void LWindowLists::RefreshAllWindows() const
{
    for (const auto& refresh : refresh_)
        refresh();
}

void LWindowLists::ChangeLanguage() const
{
    for (const auto& [order, change] : language_)
        change();
}

void LWindowLists::ResetEq(int channel) const
{
    if (channel >= 0 && channel < int(eqReset_.size()) && eqReset_[std::size_t(channel)])
        eqReset_[std::size_t(channel)]();
}

void LWindowLists::ShowPresetName(int preset, const std::string& name) const
{
    if (presetNames_)
        presetNames_(preset, name);
}

bool LWindowLists::StartDeviceSearch() const
{
    if (!connect_.startSearch)
        return false;
    connect_.startSearch();
    return true;
}

void LWindowLists::LinkLost() const
{
    if (connect_.linkLost)
        connect_.linkLost();
}

void LWindowLists::ShowConnectDialog() const
{
    if (connect_.show)
        connect_.show();
}

void LWindowLists::Clear() { *this = LWindowLists(); }

void LWindowLists::ReportTry(int result) const
{
    if (connect_.reportTry)
        connect_.reportTry(result);
}
