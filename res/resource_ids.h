#pragma once
// The numbers of the program's templates, resources, controls, commands and
// private messages. Control numbers are per template: the same number can
// name different controls in different dialogs.

namespace bitloom::res {

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

inline constexpr int kAboutDialog = 100;
inline constexpr int kAboutMenuString = 101;
inline constexpr int kTapeDialog = 102;
inline constexpr int kAppIcon = 128;
inline constexpr int kCanvasBitmap = 129;
inline constexpr int kSaveSetupDialog = 130;
inline constexpr int kRenameDialog = 131;
inline constexpr int kReplaceDialog = 132;  // replacing files of a folder save

// The system menu's About entry. System commands carry flags in their low four
// bits, so the entry is compared with those bits cleared.
inline constexpr unsigned kAboutCommand = 0x0010;
// The system menu's check item that switches to the rescue decoder.
inline constexpr unsigned kRescueCommand = 0x0020;
inline constexpr unsigned kSysCommandMask = 0xFFF0;
// The right-click menu's Copy: the content list's selected lines as text.
inline constexpr unsigned kCopyCommand = 0x0030;

// Posted once at start-up when a file is named on the command line
// (the first private message number, 0x400, plus 1000).
inline constexpr unsigned kOpenCommandLineMessage = 0x0400 + 1000;

namespace tape {  // template 102, the main window
inline constexpr int kSave = 1;
inline constexpr int kClose = 2;
inline constexpr int kWaveStrip = 1001;
inline constexpr int kOpen = 1002;
inline constexpr int kLevels = 1003;
inline constexpr int kViewTabs = 1004;
inline constexpr int kFileSelector = 1005;
inline constexpr int kFocusEdit = 1007;
inline constexpr int kContentList = 1008;
inline constexpr int kFilter = 1009;
inline constexpr int kWaveScroll = 1010;
inline constexpr int kZoom = 1023;
inline constexpr int kStatusOk = 1025;
inline constexpr int kStatusSpeed = 1026;
inline constexpr int kStatusKind = 1027;
inline constexpr int kRename = 1031;
inline constexpr int kGotoHeader = 1032;
inline constexpr int kGotoProblem = 1033;
inline constexpr int kGotoEnd = 1034;
inline constexpr int kFileSpin = 1035;
inline constexpr int kZoomSpin = 1036;
inline constexpr int kGotoData = 1040;
}  // namespace tape

namespace about {  // template 100
inline constexpr int kOk = 1;
}  // namespace about

namespace save_setup {  // template 130
inline constexpr int kSave = 1;
inline constexpr int kCancel = 2;
inline constexpr int kTrs80Text = 1003;
inline constexpr int kPause = 1007;
inline constexpr int kFileList = 1008;
inline constexpr int kVerbose = 1009;
inline constexpr int kTiming = 1011;
inline constexpr int kKindCas = 1012;
inline constexpr int kKindBasBinary = 1013;
inline constexpr int kKindBasAscii = 1014;
inline constexpr int kKindCmd = 1015;
inline constexpr int kKindDisasm = 1016;
inline constexpr int kKindDat = 1017;
inline constexpr int kKindAnalysis = 1018;
inline constexpr int kKindWav = 1022;
inline constexpr int kNameFromWav = 1037;
inline constexpr int kNameAsSet = 1038;
inline constexpr int kNameTypeExt = 1039;
inline constexpr int kConvertL1 = 1041;
inline constexpr int kConvertL2 = 1042;
inline constexpr int kConvertHi = 1043;
}  // namespace save_setup

namespace rename {  // template 131
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kNewName = 1007;
inline constexpr int kOldName = 1030;
}  // namespace rename

namespace replacing {  // template 132
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
inline constexpr int kCancel = 2;
inline constexpr int kYesToAll = 1001;
inline constexpr int kNoToAll = 1002;
inline constexpr int kQuestion = 1003;
}  // namespace replacing

}  // namespace bitloom::res
