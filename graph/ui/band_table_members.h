// The members of the band-table family.
//
//                     rows  types  gain step  Q / gain texts        snap offset   typed texts   bypass
//   TMyPEQAllpass      50     7    0.1 dB     "%1.2f" / "%1.1fdB"   "%1.2f"       with ","      key
//   TMyPEQType8        50     9    0.1 dB     "%1.2f" / "%1.1fdB"   "%1.2f"       with ","      key
//   TMyPEQGain         50     5    0.1 dB     3 digits / shortest   3 digits      with ","      key
//   TMyPEQHpLp         15     5    0.5 dB     3 digits / shortest   3 digits      with ","      key
//   TMyPEQ             15     3    0.5 dB     3 digits / shortest   shortest      without ","   check box
//
// TMyPEQAllpass is the one the EQ windows keep their bands in. TMyPEQHpLp
// and TMyPEQ take single-precision arguments, count frequencies as
// 1000 * 2^(p/30) Hz, limit the frequency setters to the grid, and repaint
// instead of firing Change when the row count is set. TMyPEQ is the plain
// one: header and up-downs always shown, no colour or visibility
// properties, no current-row highlight, no whole-row setter, no mouse
// events, and its SetQValue fires nothing.
#pragma once

#include "band_table.h"

// The rich members: all operations and properties.
class LFullBandTable : public LBandTable {
    Q_OBJECT
public:
    using LBandTable::ChangeLanguage;
    using LBandTable::GetBypassBackColor;
    using LBandTable::GetEditBackColor;
    using LBandTable::GetLabelColor;
    using LBandTable::GetTitleVisable;
    using LBandTable::GetTopBottomSpace;
    using LBandTable::GetUpdownVisable;
    using LBandTable::OnEditMouseDown;
    using LBandTable::OnPeqTypeMouseWheel;
    using LBandTable::SetBypassBackColor;
    using LBandTable::SetEditBackColor;
    using LBandTable::SetEqParamValue;
    using LBandTable::SetLabelColor;
    using LBandTable::SetNowIndex;
    using LBandTable::SetTitleVisable;
    using LBandTable::SetTopBottomSpace;
    using LBandTable::SetUpdownVisable;

protected:
    using LBandTable::LBandTable;
};

// Seven PEQ types, the all-pass types included.
class TMyPEQAllpass : public LFullBandTable {
    Q_OBJECT
public:
    explicit TMyPEQAllpass(QWidget* parent = nullptr);
    static LBandTableKind MakeKind();
};

// Nine types: shelves, high- and low-pass of 6 and 12 dB, all-passes. Its
// type index is its own numbering, not the device's PEQ type.
class TMyPEQType8 : public LFullBandTable {
    Q_OBJECT
public:
    explicit TMyPEQType8(QWidget* parent = nullptr);
    static LBandTableKind MakeKind();
};

// Five types; Q and gain written in the shortest forms.
class TMyPEQGain : public LFullBandTable {
    Q_OBJECT
public:
    explicit TMyPEQGain(QWidget* parent = nullptr);
    static LBandTableKind MakeKind();
};

// Fifteen rows, five types, gain in 0.5 dB steps.
class TMyPEQHpLp : public LFullBandTable {
    Q_OBJECT
public:
    explicit TMyPEQHpLp(QWidget* parent = nullptr);
    static LBandTableKind MakeKind();

    void SetFreqValue(int row, float hz) { LBandTable::SetFreqValue(row, hz); }
    void SetQValue(int row, float index) { LBandTable::SetQValue(row, index); }
    void SetGainValue(int row, float db) { LBandTable::SetGainValue(row, db); }
    void SetEqParamValue(int row, float hz, float qIndex, float db, int type, bool bypassed)
    {
        LBandTable::SetEqParamValue(row, hz, qIndex, db, type, bypassed);
    }
};

// The plain table: fifteen rows, three types, a bypass check box.
class TMyPEQ : public LBandTable {
    Q_OBJECT
public:
    explicit TMyPEQ(QWidget* parent = nullptr);
    static LBandTableKind MakeKind();

    void SetFreqValue(int row, float hz) { LBandTable::SetFreqValue(row, hz); }
    void SetQValue(int row, float index) { LBandTable::SetQValue(row, index); }
    void SetGainValue(int row, float db) { LBandTable::SetGainValue(row, db); }
};
