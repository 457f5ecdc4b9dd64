/*
 * Works out what kind of file a run of bytes is and turns it into tape images. ReadTapeImages is
 * the way in: it has DetectInputKind judge the bytes once, then passes them to the one reader for
 * that kind. The two BASIC readers are here; one checks the lines of a tokenised program and wraps
 * it as it stands, the other has text converted first. Both report trouble through the failure of
 * the returned Intake and add their tape as the last step, so a failed result holds no tape.
 */
#include <string>

#include "decode/tape_format.h"
#include "intake/intake_format.h"
#include "intake/tape_image.h"
#include "save/cmd_output.h"

namespace bitloom {
namespace {

constexpr std::uint8_t kCmdCommentRecord = 0x1F;
constexpr std::uint8_t kEndOfFile = 0x1A;

bool IsTextByte(std::uint8_t c) { return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7F); }

// Each byte before the first Ctrl-Z must be text, and after it only more Ctrl-Z or 00h padding may
// follow. The first character that is not blank must then be a digit, as a BASIC line starts with
// its number.
bool LooksLikeBasicText(std::span<const std::uint8_t> d) {
  std::size_t n = 0;
  while (n < d.size() && d[n] != kEndOfFile) {
    if (!IsTextByte(d[n])) return false;
    ++n;
  }
  for (std::size_t i = n; i < d.size(); ++i)
    if (d[i] != kEndOfFile && d[i] != 0x00) return false;
  std::size_t first = 0;
  while (first < n && (d[first] == ' ' || d[first] == '\t' || d[first] == '\r' || d[first] == '\n')) ++first;
  return first < n && d[first] >= '0' && d[first] <= '9';
}

// A tape's name byte from the file's name: its first letter or digit.
char BasicNameFromFileName(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  if (!fileName.empty()) {
    // Only the first character after the folder part is looked at: "game.bas" gives G, while
    // "_game.bas" falls back to A.
    const char c = fileName.front();
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 0x20);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  }
  return 'A';
}

}  // namespace

// The tests on the leading bytes come first; the text test comes last because it may have to read
// the whole input.
InputKind DetectInputKind(std::span<const std::uint8_t> d) {
  if (d.empty()) return InputKind::Unknown;
  if (d.size() >= 4 && d[0] == 'R' && d[1] == 'I' && d[2] == 'F' && d[3] == 'F') return InputKind::Wav;
  const std::uint8_t first = d[0];
  if (first == kPulseLeaderByte || first == kHiLeaderByte) {
    std::size_t run = 0;
    while (run < d.size() && d[run] == first) ++run;
    // All leader: a tape cut short, still a tape.
    if (run == d.size()) return first == kPulseLeaderByte ? InputKind::Cas : InputKind::Unknown;
    return d[run] == (first == kPulseLeaderByte ? kPulseSync : kHiSync) ? InputKind::Cas : InputKind::Unknown;
  }
  // A tape may begin at its sync byte with no leader; ReadCas accepts that for the first file.
  if (first == kPulseSync) return InputKind::Cas;
  if (first == kTokenisedBasicMarker) return InputKind::BasicTokenised;
  if (first == kCmdLoadRecord || first == kCmdNameRecord || first == kCmdCommentRecord) return InputKind::Cmd;
  if (LooksLikeBasicText(WithoutByteOrderMark(d))) return InputKind::BasicText;
  return InputKind::Unknown;
}

const char* InputKindLabel(InputKind kind) {
  switch (kind) {
    case InputKind::Wav: return "a WAV recording";
    case InputKind::Cas: return "a .cas tape";
    case InputKind::Cmd: return "a /CMD load module";
    case InputKind::BasicTokenised: return "a tokenised BASIC file";
    case InputKind::BasicText: return "a BASIC text";
    case InputKind::Unknown: break;
  }
  return "an unknown file";
}

Intake ReadTokenisedBasic(std::span<const std::uint8_t> d, std::string_view fileName) {
  Intake out;
  out.kind = InputKind::BasicTokenised;
  // Lines of pointer, number, text and 00h up to the 0000h end marker; what
  // follows it is the file's padding.
  std::size_t at = 1, line = 1;
  // The pointers are not followed, only compared with zero, so the address the program was saved
  // from does not matter.
  for (;; ++line) {
    if (at + 2 > d.size()) {
      out.failure = "The tokenised BASIC file is cut short: it ends before the end of its line " +
                    std::to_string(line) + (line > 1 ? std::string() : std::string(" (it has no line)"));
      return out;
    }
    if (d[at] == 0 && d[at + 1] == 0) break;
    std::size_t end = at + 4;
    while (end < d.size() && d[end] != 0) ++end;
    if (end >= d.size()) {
      out.failure = "The tokenised BASIC file is cut short: it ends inside its line " + std::to_string(line);
      return out;
    }
    at = end + 1;
  }
  // The count is still 1 only when the end marker came first.
  if (line == 1) {
    out.failure = "The tokenised BASIC file holds no line";
    return out;
  }
  // Drops the leading marker byte and keeps both bytes of the end marker. With one line of one
  // text byte, the end marker is at 7, so 8 bytes are taken, from index 1 to 8.
  out.tapes.push_back(
      {TapeSpeed::L2, Level2BasicTapeRaw(BasicNameFromFileName(fileName), d.subspan(1, at + 1))});
  return out;
}

Intake ReadBasicText(std::span<const std::uint8_t> d, std::string_view fileName,
                     const IntakeOptions& options) {
  Intake out;
  out.kind = InputKind::BasicText;
  // With no speed chosen the comparison is false, so the text is taken as Level II.
  const bool level1 = options.speed == TapeSpeed::L1;
  TokenisedProgram program = level1 ? Level1ProgramFromText(d) : TokeniseLevel2Text(d);
  if (program.failure) {
    out.failure = *program.failure;
    return out;
  }
  if (level1) {
    out.tapes.push_back({TapeSpeed::L1, Level1BasicTapeRaw(program.program)});
  } else {
    out.tapes.push_back(
        {TapeSpeed::L2, Level2BasicTapeRaw(BasicNameFromFileName(fileName), program.program)});
  }
  return out;
}

Intake ReadTapeImages(std::span<const std::uint8_t> bytes, std::string_view fileName,
                      const IntakeOptions& options) {
  switch (DetectInputKind(bytes)) {
    case InputKind::Cas: return ReadCas(bytes, options);
    case InputKind::Cmd: return ReadCmd(bytes, fileName);
    case InputKind::BasicTokenised: return ReadTokenisedBasic(bytes, fileName);
    case InputKind::BasicText: return ReadBasicText(bytes, fileName, options);
    case InputKind::Wav:
    case InputKind::Unknown: break;
  }
  Intake out;
  out.failure =
      "Is none of a WAV recording, a .cas tape, a /CMD load module, a tokenised BASIC file "
      "(FFh and the program) or a BASIC text (numbered lines)";
  return out;
}

}  // namespace bitloom
