// The editor's start: the application object, its title, every window in
// its fixed order of creation, the message loop.
#pragma once

class LApplication;
class LHidBackend;

// The application's look and its title, before any window exists.
void SetUpApplication(LApplication& app);

// Creates every window, hidden, in the order of creation; the first is the
// main window. Tests pass a bus of simulated HID devices.
void CreateWindows(LApplication& app, LHidBackend* hidBackend = nullptr);

// The entry point's work: returns 0 however the run ended.
int RunEditor(int argc, char** argv);
