/*
 * Builds the settings that set an input window apart from an output window and finds a channel's
 * window among the twelve global pointers. The output settings repeat the struct's defaults, while
 * the input ones use five bands, eight hidden band buttons, texts put on each show and the second
 * Q pass. PeqWindowOf reads the pointers at each call, so it returns whatever is stored then, or
 * null.
 */
#include "eq_windows.h"

#include <array>

TfmPeqInA* fmPeqInA = nullptr;
TfmPeqInB* fmPeqInB = nullptr;
TfmPeqInC* fmPeqInC = nullptr;
TfmPeqInD* fmPeqInD = nullptr;
TfmPeqOut1* fmPeqOut1 = nullptr;
TfmPeqOut2* fmPeqOut2 = nullptr;
TfmPeqOut3* fmPeqOut3 = nullptr;
TfmPeqOut4* fmPeqOut4 = nullptr;
TfmPeqOut5* fmPeqOut5 = nullptr;
TfmPeqOut6* fmPeqOut6 = nullptr;
TfmPeqOut7* fmPeqOut7 = nullptr;
TfmPeqOut8* fmPeqOut8 = nullptr;

LEqWindowKind PeqOutKind(int output)
{
    LEqWindowKind kind;
    // Output 1 becomes channel 4 and output 8 channel 11, matching the 4..11 range of
    // LEqWindowKind.
    kind.channel = 3 + output;
    kind.bands = 7;
    kind.bandButtons = 7;
    kind.formName = QStringLiteral("fmPeqOut%1").arg(output);
    kind.formCaption = QStringLiteral("Parametric EQ & Crossover: Out%1").arg(output);
    kind.captionKey = QStringLiteral("SID_OUT_PEQ");
    kind.captionSuffix = QStringLiteral(" : Out%1").arg(output);
    kind.clientHeight = 520;
    kind.textsOnShow = false;
    kind.totalByChannel = true;
    kind.hoverDpiScale = true;
    kind.dragLowestHz = 19.6;
    kind.handleDragBlackText = true;
    kind.secondQPass = false;
    kind.crossoverTextsOnReload = false;
    return kind;
}

LEqWindowKind PeqInKind(int input)
{
    // Input 0 gives the letter A and 3 gives D, which then names the form, the caption and its
    // suffix.
    const QString letter(QChar(char16_t(u'A' + input)));
    LEqWindowKind kind;
    kind.channel = input;
    kind.bands = 5;
    kind.bandButtons = 8; // the last three are never used
    kind.formName = QStringLiteral("fmPeqIn") + letter;
    kind.formCaption = QStringLiteral("Parametric EQ & Crossover: In") + letter;
    kind.captionKey = QStringLiteral("SID_IN_PEQ");
    kind.captionSuffix = QStringLiteral(" : In") + letter;
    kind.clientHeight = 519;
    kind.textsOnShow = true;
    kind.totalByChannel = false;
    kind.hoverDpiScale = false;
    kind.dragLowestHz = 19.7;
    kind.handleDragBlackText = false;
    kind.secondQPass = true;
    kind.crossoverTextsOnReload = true;
    return kind;
}

LEqWindow* PeqWindowOf(int channel)
{
    const std::array<LEqWindow*, 4> inputs{fmPeqInA, fmPeqInB, fmPeqInC, fmPeqInD};
    if (channel >= 0 && channel < 4)
        return inputs[std::size_t(channel)];
    const std::array<LEqWindow*, 8> outputs{fmPeqOut1, fmPeqOut2, fmPeqOut3, fmPeqOut4,
                                            fmPeqOut5, fmPeqOut6, fmPeqOut7, fmPeqOut8};
    // Channel 4 maps to fmPeqOut1; a channel below 0 or above 11 falls through to null.
    if (channel >= 4 && channel < 12)
        return outputs[std::size_t(channel - 4)];
    return nullptr;
}
