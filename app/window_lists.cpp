/*
 * Keeps the callbacks that windows register and calls them for the main window. Refreshes and
 * meters run in registration order, language changes by ascending order key, and EQ resets sit in
 * one slot per channel 0..11. Openers and stale markers are keyed by role and channel. A call with
 * nothing registered does nothing, or returns false where a result is given.
 */
#include "window_lists.h"

LWindowLists& LWindowLists::Get()
{
    // One instance, made at the first call and shared by every caller.
    static LWindowLists lists;
    return lists;
}

void LWindowLists::SetEqReset(int channel, std::function<void()> reset)
{
    // A channel outside 0..11 is ignored; a later registration replaces the earlier one.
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
    // The multimap yields ascending orders, and equal orders in insertion order.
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

// Assigning a fresh object empties every list and slot while references from Get stay valid.
void LWindowLists::Clear() { *this = LWindowLists(); }

void LWindowLists::AddMeters(std::function<void(int, int)> level, std::function<void(int, int)> limit)
{
    // Empty functions are never stored, so ShowLevel and ShowLimit can call each one unchecked.
    if (level)
        levelMeters_.push_back(std::move(level));
    if (limit)
        limitMeters_.push_back(std::move(limit));
}

void LWindowLists::ShowLevel(int channel, int db) const
{
    for (const auto& meter : levelMeters_)
        meter(channel, db);
}

void LWindowLists::ShowLimit(int channel, int value) const
{
    for (const auto& meter : limitMeters_)
        meter(channel, value);
}

void LWindowLists::SetOpener(Role role, int channel, std::function<void()> open)
{
    // Passing an empty function removes that role and channel.
    if (open)
        openers_[{role, channel}] = std::move(open);
    else
        openers_.erase({role, channel});
}

bool LWindowLists::Open(Role role, int channel) const
{
    const auto found = openers_.find({role, channel});
    if (found == openers_.end())
        return false;
    found->second();
    return true;
}

void LWindowLists::SetStaleMarker(Role role, int channel, std::function<void()> mark)
{
    if (mark)
        staleMarkers_[{role, channel}] = std::move(mark);
    else
        staleMarkers_.erase({role, channel});
}

void LWindowLists::MarkStale(Role role, int channel) const
{
    const auto found = staleMarkers_.find({role, channel});
    if (found != staleMarkers_.end())
        found->second();
}

bool LWindowLists::EditChannelName(int channel, const QString& name) const
{
    if (!channelNameEditor_)
        return false;
    channelNameEditor_(channel, name);
    return true;
}
