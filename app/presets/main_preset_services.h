// What the preset dialogs (store list, recall list, name dialog) use of the
// main window. TfmMain implements it; the tests of these windows use a fake.
#pragma once

#include "image.h"
#include "main_lock_services.h"

#include <array>
#include <cstdint>

class TfmMainPresets : public TfmMainTexts {
public:
    // True while a processor is connected (TfmMain::connected).
    virtual bool IsConnected() const = 0;
    // Stores the processor's current settings as preset listIndex + 1
    // (listIndex 0..29) under the 14-byte, blank-padded 8-bit name; does
    // nothing while not connected.
    virtual void StorePreset(int listIndex, const std::array<std::uint8_t, kPresetNameSize>& name) = 0;
    // Recalls preset 0..30 (0 the factory preset F00); does nothing while
    // not connected.
    virtual void RecallPreset(int preset) = 0;
};
