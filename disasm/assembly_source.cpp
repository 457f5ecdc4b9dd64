/*
 * Renders a followed program as text in two forms, both walking the same sections and lines.
 * AssemblySource puts the bytes first: an instruction appears as a mnemonic only if it is
 * canonical and its jump does not wrap, and as DB otherwise. ListingLines is for reading, so it
 * shows the mnemonic in either case and lays out each row at fixed columns. Both start with the
 * remarks from Notes and take timing and ROM names from InstructionComment.
 */
#include "disasm/assembly_source.h"

#include <algorithm>

#include "disasm/rom_entry_points.h"

namespace bitloom::disasm {
namespace {

constexpr std::uint32_t kSourceDataPerLine = 8;
constexpr std::uint32_t kListingDataPerLine = 4;  // as many as the longest instruction
constexpr std::size_t kBytesColumn = 6;
// Four bytes at three characters each fill 12 of these 13 columns; the 8 after the label column
// hold a label such as "L4200h:" and a space.
constexpr std::size_t kLabelColumn = kBytesColumn + 13;
constexpr std::size_t kInstructionColumn = kLabelColumn + 8;
constexpr std::size_t kAsciiColumn = kInstructionColumn + 24;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Bytes outside 20h to 7Eh show as a dot, so a control character such as a line feed cannot split
// a row or end an assembler comment early.
char Printable(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.'; }

std::string ByteList(const Disassembly& d, std::uint16_t address, std::uint32_t count) {
  std::string text;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i) text += ',';
    text += HexByte(d.Byte(static_cast<std::uint16_t>(address + i)));
  }
  return text;
}

std::string Ascii(const Disassembly& d, std::uint16_t address, std::uint32_t count) {
  std::string text;
  for (std::uint32_t i = 0; i < count; ++i)
    text += Printable(d.Byte(static_cast<std::uint16_t>(address + i)));
  return text;
}

// Text that already reaches the column still gets one space, so a long field pushes the rest of
// its row right instead of running into it.
void PadTo(std::string& text, std::size_t column) {
  if (text.size() < column) text.resize(column, ' ');
  else text += ' ';
}

void TrimRight(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

// The program's remarks and an entry point with nothing loaded there.
std::vector<std::string> Notes(const Disassembly& d) {
  std::vector<std::string> notes;
  for (const std::string& comment : d.comments) notes.push_back("; " + comment);
  if (d.entry && !d.entryLoaded)
    notes.push_back("; entry point " + HexWord(*d.entry) + " is outside the loaded bytes");
  return notes;
}

}  // namespace

bool WrapsAround(const Instruction& instruction) {
  if (!instruction.relative) return false;
  // The sum is kept in an int so that it can leave the 16-bit range. A two-byte JR at FFF0h with
  // displacement 20h gives FFF2h + 20h = 10012h, which is past FFFFh, so the result is true.
  const int target = instruction.address + instruction.length +
                     static_cast<std::int8_t>(instruction.bytes[instruction.length - 1]);
  return target < 0 || target > 0xFFFF;
}

std::string InstructionComment(const Disassembly& d, const Instruction& instruction,
                               const SourceOptions& options) {
  std::string comment;
  if (options.timing && instruction.defined) {
    comment = std::to_string(instruction.tStates);
    if (instruction.tStatesNotMet) {
      comment += '/';
      comment += std::to_string(instruction.tStatesNotMet);
    }
  }
  // Only calls into the ROM, which no program loads over.
  if (options.verbose && instruction.hasTarget && !instruction.relative && !d.Loaded(instruction.target)) {
    // An address without a known name gives null and adds nothing; with both options on, the name
    // follows the T-states after a space.
    if (const char* what = Level2RomEntryPoint(instruction.target)) {
      if (!comment.empty()) comment += ' ';
      comment += what;
    }
  }
  return comment;
}

std::vector<std::string> AssemblySource(const Program& program, const SourceOptions& options) {
  return AssemblySource(Disassemble(program), options);
}

std::vector<std::string> AssemblySource(const Disassembly& d, const SourceOptions& options) {
  std::vector<std::string> out = Notes(d);
  for (const Section& section : d.sections) {
    out.push_back("\tORG\t" + HexWord(section.address));
    for (const Line& line : section.lines) {
      const std::string label = line.label ? LabelName(line.address) + ":" : "";
      if (line.code) {
        const Instruction& in = line.instruction;
        std::string text = label;
        std::string comment = InstructionComment(d, in, options);
        if (!in.canonical || WrapsAround(in)) {
          text += "\tDB\t" + ByteList(d, in.address, in.length);
          // The DB bytes are what gets assembled here, so the instruction itself moves into the
          // comment, ahead of any timing or ROM name.
          comment = InstructionText(in) + (comment.empty() ? "" : "  " + comment);
        } else {
          text += "\t";
          text += in.mnemonic;
          const std::string operands = d.Operands(in);
          if (!operands.empty()) text += "\t" + operands;
        }
        if (!comment.empty()) text += "\t; " + comment;
        out.push_back(std::move(text));
        continue;
      }
      // A run of 20 bytes becomes rows of 8, 8 and 4. Only the first carries the label, which
      // would otherwise be defined more than once.
      for (std::uint32_t done = 0; done < line.length; done += kSourceDataPerLine) {
        const std::uint32_t count = std::min(kSourceDataPerLine, line.length - done);
        const auto at = static_cast<std::uint16_t>(line.address + done);
        out.push_back((done == 0 ? label : "") + "\tDB\t" + ByteList(d, at, count) + "\t; " +
                      Ascii(d, at, count));
      }
    }
  }
  // No line defines a label where nothing is loaded, so an entry point outside the loaded bytes is
  // written as a plain hex number.
  if (d.entry) out.push_back("\tEND\t" + (d.entryLoaded ? LabelName(*d.entry) : HexWord(*d.entry)));
  else out.push_back("\tEND");
  return out;
}

std::vector<std::string> ListingLines(const Disassembly& d, const SourceOptions& options) {
  std::vector<std::string> out = Notes(d);
  auto row = [&](std::uint16_t at, std::uint32_t count, bool label, const std::string& instruction,
                 const std::string& comment) {
    std::string text;
    text.reserve(kAsciiColumn + 8);
    for (int shift = 12; shift >= 0; shift -= 4) text += kHexDigits[(at >> shift) & 0xFu];
    PadTo(text, kBytesColumn);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t byte = d.Byte(static_cast<std::uint16_t>(at + i));
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 0xFu];
      text += ' ';
    }
    PadTo(text, kLabelColumn);
    if (label) text += LabelName(at) + ":";
    PadTo(text, kInstructionColumn);
    text += instruction;
    PadTo(text, kAsciiColumn);
    text += Ascii(d, at, count);
    if (!comment.empty()) text += "  ; " + comment;
    TrimRight(text);
    out.push_back(std::move(text));
  };
  bool first = true;
  for (const Section& section : d.sections) {
    // A gap in the loaded addresses shows as an empty line.
    if (!first) out.emplace_back();
    first = false;
    for (const Line& line : section.lines) {
      if (line.code) {
        const Instruction& in = line.instruction;
        std::string text = in.mnemonic;
        const std::string operands = d.Operands(in);
        if (!operands.empty()) {
          // Pads the mnemonic to five characters, the width of "DB" and its blanks in the data
          // rows, so that operands line up. Z80 mnemonics have at most four letters, so none is
          // cut.
          text.resize(5, ' ');
          text += operands;
        }
        row(in.address, in.length, line.label, text, InstructionComment(d, in, options));
        continue;
      }
      for (std::uint32_t done = 0; done < line.length; done += kListingDataPerLine) {
        const std::uint32_t count = std::min(kListingDataPerLine, line.length - done);
        const auto at = static_cast<std::uint16_t>(line.address + done);
        row(at, count, line.label && done == 0, "DB   " + ByteList(d, at, count), "");
      }
    }
  }
  return out;
}

}  // namespace bitloom::disasm
