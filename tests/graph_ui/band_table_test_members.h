// The five members of the band-table family, by name, for the tests that go
// through them one by one.
#pragma once

#include "band_table_members.h"

#include <memory>

namespace band_table_test {

enum class Member { Allpass, Type8, Gain, HpLp, Plain };

inline constexpr Member kAll[] = {Member::Allpass, Member::Type8, Member::Gain, Member::HpLp, Member::Plain};

inline std::unique_ptr<LBandTable> Make(Member m)
{
    switch (m) {
    case Member::Allpass: return std::make_unique<TMyPEQAllpass>();
    case Member::Type8: return std::make_unique<TMyPEQType8>();
    case Member::Gain: return std::make_unique<TMyPEQGain>();
    case Member::HpLp: return std::make_unique<TMyPEQHpLp>();
    case Member::Plain: return std::make_unique<TMyPEQ>();
    }
    return nullptr;
}

inline const char* Name(Member m)
{
    switch (m) {
    case Member::Allpass: return "TMyPEQAllpass";
    case Member::Type8: return "TMyPEQType8";
    case Member::Gain: return "TMyPEQGain";
    case Member::HpLp: return "TMyPEQHpLp";
    case Member::Plain: return "TMyPEQ";
    }
    return "";
}

} // namespace band_table_test
