#pragma once
// What the content view shows for a file, without a window: its tabs, the
// tab made current, its status texts, and which producer fills the list.

#include <string>
#include <vector>

#include "analysis/list_sink.h"
#include "decode/tape_file.h"

namespace bitloom {

// The line that ends a rescued file's analysis when it has uncertain bytes:
// how many, where the first lies, and whether the checks prove them.
std::string UncertainBytesLine(const TapeFile& file);
// The line of a rescued Level I/II file's analysis that gives its bit rate.
std::string BitRateLine(const TapeFile& file);
// The last line of the analysis of a file the rescue decoder read.
inline constexpr const char* kRescueDecoderLine = "read by the rescue decoder";

// Captions in tab order; a single "---" with no file.
std::vector<std::string> ViewTabCaptions(const TapeFile* file);
// 1 ("Analysis") for BASIC, SYSTEM and Level I dump files, else 0.
int DefaultViewTab(const TapeFile* file);

struct FileStatusTexts {
  std::string ok;       // status 1025: "OK" / "Bad"
  std::string speed;    // status 1026: "L1" / "L2" / "HI"
  std::string content;  // status 1027: "BAS" / "SYS" / "BIN"
};
// All three empty with no file. Take them after the fill, so that an
// analysis that has just found the file bad shows "Bad".
FileStatusTexts StatusTexts(const TapeFile* file);

// Fills the list for file and the tab index; the caller has reset the list.
// With no file writes "<no data>" and leaves listWidthChars and the extent
// as they were. An index with no producer for the file's kind writes nothing.
void ShowFileContent(TapeFile* file, int tab, ListContext& context);

// The bytes of every fault the file's analysis reports (a block whose
// checksum fails, a broken line chain, garbage), in the order reported;
// none for kinds without an analysis.
std::vector<RawSpan> FileFaults(TapeFile& file);

}  // namespace bitloom
