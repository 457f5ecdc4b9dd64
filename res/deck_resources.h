#pragma once
// The tape deck's two panels: Record (template 140, beside the main window
// while a take is recorded) and Play (template 141), their control numbers,
// the main window's menu entries that open them and the messages their sound
// threads post.

#include "ui/dialog_template.h"

namespace bitloom::res {

inline constexpr int kRecordDialog = 140;
inline constexpr int kPlayDialog = 141;

// The main window's menu entries (system menu; the right-click menu where
// there is none), with their keys.
inline constexpr unsigned kRecordCommand = 0x0050;
inline constexpr unsigned kPlayCommand = 0x0060;
inline constexpr const char* kRecordMenuText = "Record...\tF5";
inline constexpr const char* kPlayMenuText = "Play...\tF6";

// Posted by the sound threads to the panel's owner and to the play panel.
inline constexpr unsigned kRecordBlocksMessage = 0x0400 + 1001;
inline constexpr unsigned kPlayProgressMessage = 0x0400 + 1002;

namespace record {  // template 140
inline constexpr int kRecord = 1;
inline constexpr int kStop = 2;  // "Close" until a take runs
inline constexpr int kDevice = 1001;
inline constexpr int kFolder = 1002;
inline constexpr int kChooseFolder = 1003;
inline constexpr int kMeter = 1004;
inline constexpr int kHint = 1005;
inline constexpr int kStatus = 1006;
}  // namespace record

namespace play {  // template 141
inline constexpr int kPlay = 1;
inline constexpr int kStop = 2;  // "Close" while nothing plays
inline constexpr int kWhat = 1001;
inline constexpr int kDevice = 1002;
inline constexpr int kLevel = 1003;
inline constexpr int kInvert = 1004;
inline constexpr int kProgress = 1005;
inline constexpr int kTimeLeft = 1006;
}  // namespace play

// The level entries of the play panel, and their values in dB.
inline constexpr const char* kPlayLevels[] = {"0 dB",   "-3 dB",  "-6 dB", "-10 dB",
                                              "-15 dB", "-20 dB", "-30 dB"};
inline constexpr double kPlayLevelDb[] = {0, -3, -6, -10, -15, -20, -30};

const ui::DialogTemplate& RecordDialogTemplate();  // 140
const ui::DialogTemplate& PlayDialogTemplate();    // 141

}  // namespace bitloom::res
