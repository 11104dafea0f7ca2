// The response graph as the EQ windows set it up: the frequency axis from
// bin 966 to 3940 of the 4096-point grid at 96 kHz, the level axis -18..+18,
// no titles, in the editor's dark colours; and the two views of its level
// axis (magnitude in dB, phase in degrees).
#pragma once

class LMyFFTDrawPhase;

// Everything but the view; the graph takes its size of 595 by 301 pixels.
void SetEqGraphLook(LMyFFTDrawPhase& graph);
// Magnitude: 11 horizontal grid lines, "dB", label scale 1. Phase: 7 lines,
// the degree sign, label scale 10 (the curves hold units of 10 degrees).
// The axis stays -18..+18 in both.
void SetEqGraphView(LMyFFTDrawPhase& graph, bool phase);
