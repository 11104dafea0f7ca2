// What the routing matrix window uses of the main window. TfmMain implements
// it; tests of the window use a fake.
#pragma once

class LUnitControl;

class TfmMatrixMainServices {
public:
    virtual ~TfmMatrixMainServices() = default;

    // The parameter model. Its setters store and send through the main
    // window (nothing is sent while the main window refreshes every window).
    virtual LUnitControl& UnitControl() = 0;
    // The repaint hook of the main window's routing display, after every
    // routing change made here.
    virtual void RedrawMatrix() = 0;
};
