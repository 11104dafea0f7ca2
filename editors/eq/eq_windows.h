// The EQ and crossover windows of the inputs and the outputs, one design:
// each is an LEqWindow with its member's settings.
#pragma once

#include "eq_window.h"

using TfmPeqOut1 = LEqWindow;
using TfmPeqOut2 = LEqWindow;
using TfmPeqOut3 = LEqWindow;
using TfmPeqOut4 = LEqWindow;
using TfmPeqOut5 = LEqWindow;
using TfmPeqOut6 = LEqWindow;
using TfmPeqOut7 = LEqWindow;
using TfmPeqOut8 = LEqWindow;

using TfmPeqInA = LEqWindow;
using TfmPeqInB = LEqWindow;
using TfmPeqInC = LEqWindow;
using TfmPeqInD = LEqWindow;

extern TfmPeqInA* fmPeqInA;
extern TfmPeqInB* fmPeqInB;
extern TfmPeqInC* fmPeqInC;
extern TfmPeqInD* fmPeqInD;

extern TfmPeqOut1* fmPeqOut1;
extern TfmPeqOut2* fmPeqOut2;
extern TfmPeqOut3* fmPeqOut3;
extern TfmPeqOut4* fmPeqOut4;
extern TfmPeqOut5* fmPeqOut5;
extern TfmPeqOut6* fmPeqOut6;
extern TfmPeqOut7* fmPeqOut7;
extern TfmPeqOut8* fmPeqOut8;

// The settings of the window of output 1..8 (channel index 3 + output).
LEqWindowKind PeqOutKind(int output);
// The settings of the window of input 0..3 (A..D, channel index = input).
LEqWindowKind PeqInKind(int input);
// The window of channel 0..11, when it exists (null otherwise).
LEqWindow* PeqWindowOf(int channel);
