#pragma once
// The ways in besides a recording: a `.cas` tape, a /CMD load module, a
// tokenised BASIC file or BASIC text, each read into the tape images a clean
// recording of them would carry.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/tape_file.h"
#include "intake/intake_format.h"

namespace bitloom {

// One tape file as it lies on the tape: the bytes a decoder would put in
// `raw`, at its speed.
struct TapeImage {
  TapeSpeed speed = TapeSpeed::L2;
  std::vector<std::uint8_t> raw;
};

enum class InputKind { Wav, Cas, Cmd, BasicTokenised, BasicText, Unknown };

// What the file is, from its first bytes and, for text, its first line.
InputKind DetectInputKind(std::span<const std::uint8_t> bytes);
const char* InputKindLabel(InputKind kind);  // "a .cas tape", ...

struct IntakeOptions {
  // L1 or L2: the speed low-speed files of a .cas and BASIC text are read at,
  // instead of the one their content points to.
  std::optional<TapeSpeed> speed;
};

struct Intake {
  InputKind kind = InputKind::Unknown;
  std::vector<TapeImage> tapes;        // empty on failure
  std::vector<std::string> notes;      // said after opening; nothing is wrong enough to refuse
  std::optional<std::string> failure;  // why nothing was opened
};

// Reads a file of any kind but Wav; fileName gives a name where the content
// has none.
Intake ReadTapeImages(std::span<const std::uint8_t> bytes, std::string_view fileName,
                      const IntakeOptions& options);

// The readers, each for one kind; the failure text names the place.
Intake ReadCas(std::span<const std::uint8_t> bytes, const IntakeOptions& options);
Intake ReadCmd(std::span<const std::uint8_t> bytes, std::string_view fileName);
Intake ReadTokenisedBasic(std::span<const std::uint8_t> bytes, std::string_view fileName);
Intake ReadBasicText(std::span<const std::uint8_t> bytes, std::string_view fileName,
                     const IntakeOptions& options);

// Level II BASIC text tokenised line by line as the ROM takes typed lines:
// the program as it stands in memory from `start`, end marker included. A
// failure names the line.
struct TokenisedProgram {
  std::vector<std::uint8_t> program;
  std::optional<std::string> failure;
};
TokenisedProgram TokeniseLevel2Text(std::span<const std::uint8_t> text,
                                    std::uint16_t start = kLevel2BasicStart);
// Level I: each line's number (low byte first), its text as typed, 0Dh.
TokenisedProgram Level1ProgramFromText(std::span<const std::uint8_t> text);

// The tape images of a program.
std::vector<std::uint8_t> Level2BasicTapeRaw(char name, std::span<const std::uint8_t> program);
std::vector<std::uint8_t> Level1BasicTapeRaw(std::span<const std::uint8_t> program);

}  // namespace bitloom
