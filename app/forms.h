// The global instance pointers of the editor's windows: empty until the
// window's creation begins, then the window until the program ends.
#pragma once

// These classes are only declared, so the pointers below can be named without the windows' own
// headers; a pointer to an incomplete type can be stored and compared here but not dereferenced.
class TfmMain;
class TfmHidData;
class TfmMemo;
class TfmAbout;
class TfmRs232Code;
class TfmRs232CodeEnglish;
class TfmExit;
class TfmInformation;
class TfmPeqRst;
class TfmProcess;
class TfmNetwork;
class TfmNetworkSetup;
class TfmLockPassWord;
class TfmLockSetup;
class TfmRecallPreset;
class TfmStorePreset;
class TfmStoreName;
class TfmMatrix;
class TfmLinkSel;
class TfmChNameList;
class TfmChannelName;
class TfmCopy;
class TfmTest;

// Declared extern, so each pointer is one object shared by every file that includes this header,
// and is defined exactly once elsewhere in the program.
extern TfmMain* fmMain;
extern TfmHidData* fmHidData;
extern TfmMemo* fmMemo;
extern TfmAbout* fmAbout;
extern TfmRs232Code* fmRs232Code;
extern TfmRs232CodeEnglish* fmRs232CodeEnglish;
extern TfmExit* fmExit;
extern TfmInformation* fmInformation;
extern TfmPeqRst* fmPeqRst;
extern TfmProcess* fmProcess;
extern TfmLockPassWord* fmLockPassWord;
extern TfmLockSetup* fmLockSetup;
extern TfmNetwork* fmNetwork;
extern TfmNetworkSetup* fmNetworkSetup;
extern TfmRecallPreset* fmRecallPreset;
extern TfmStorePreset* fmStorePreset;
extern TfmStoreName* fmStoreName;
extern TfmMatrix* fmMatrix;
extern TfmLinkSel* fmLinkSel;
extern TfmChNameList* fmChNameList;
extern TfmChannelName* fmChannelName;
extern TfmCopy* fmCopy;
extern TfmTest* fmTest;
