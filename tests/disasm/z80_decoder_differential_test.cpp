// Every opcode of every prefix table against Debian's z80dasm: the same
// length and the same instruction, after a small normaliser for the
// spelling differences listed below.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "disasm/z80_decoder.h"
#include "tests/disasm/external_tool.h"

namespace bitloom::test {
namespace {

using disasm::Decode;
using disasm::Instruction;

constexpr std::uint16_t kOrigin = 0x8000;  // far from both ends: no jump wraps
constexpr std::size_t kStride = 8;         // each case padded with NOPs to this

// Operand bytes that exercise each form: a positive and a negative
// displacement or relative offset, and two immediates.
const std::vector<std::vector<std::uint8_t>> kOperands = {{0x05, 0x34, 0x12}, {0xFB, 0x80, 0xFF}};

std::vector<std::vector<std::uint8_t>> Cases() {
  std::vector<std::vector<std::uint8_t>> cases;
  const std::vector<std::vector<std::uint8_t>> tables = {{}, {0xCB}, {0xED}, {0xDD}, {0xFD}};
  for (const auto& operands : kOperands) {
    for (const auto& prefix : tables) {
      for (int op = 0; op < 256; ++op) {
        // The prefixes themselves have tables of their own.
        if (prefix.empty() && (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD)) continue;
        if (prefix.size() == 1 && prefix[0] != 0xCB && prefix[0] != 0xED && op == 0xCB) continue;
        std::vector<std::uint8_t> bytes = prefix;
        bytes.push_back(static_cast<std::uint8_t>(op));
        bytes.insert(bytes.end(), operands.begin(), operands.end());
        cases.push_back(bytes);
      }
    }
    for (const std::uint8_t index : {std::uint8_t{0xDD}, std::uint8_t{0xFD}})
      for (int op = 0; op < 256; ++op)
        cases.push_back({index, 0xCB, operands[0], static_cast<std::uint8_t>(op)});
  }
  return cases;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Hexadecimal numbers without leading zeros, and one blank between
// mnemonic and operands.
std::string Canonical(std::string text) {
  static const std::regex blanks("\\s+");
  text = std::regex_replace(Lower(text), blanks, " ");
  std::string out;
  static const std::regex number("\\b([0-9][0-9a-f]*)h\\b");
  auto begin = std::sregex_iterator(text.begin(), text.end(), number);
  std::size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    out += text.substr(last, static_cast<std::size_t>(it->position()) - last);
    std::ostringstream value;
    value << std::hex << std::stoul((*it)[1].str(), nullptr, 16) << "h";
    out += value.str();
    last = static_cast<std::size_t>(it->position() + it->length());
  }
  out += text.substr(last);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The differences between z80dasm's spelling and ours:
//  1. lower case and numbers with a leading 0 (005h, 01234h): Canonical();
//  2. relative jumps as $+n from the instruction: we show the target;
//  3. "sli" for the undocumented shift we call SLL, as pasmo does;
//  4. the DDCB/FDCB forms that also copy to a register, "rlc (ix+5) & ld
//     b,(ix+5)": we write "RLC (IX+05h),B" as z80asm takes it; for BIT, which
//     writes no register, z80dasm adds a copy that does not happen (objdump
//     agrees with us);
//  5. a prefix followed by no instruction is one "defb" of several bytes
//     ("illegal sequence"): we write DB of the prefix byte alone and go on
//     with the next byte, so only "no instruction" is compared;
//  6. "rst 8" in decimal below 10h: we write every RST target in hexadecimal;
//  7. the duplicated ED opcodes (NEG, RETN, IM and ED 63h/6Bh) are no
//     instruction to z80dasm: they are checked against kEdDuplicates.
std::string FromZ80dasm(std::string text, std::uint16_t address) {
  text = Lower(text);
  std::smatch m;
  static const std::regex relative("\\$([+-][0-9]+)");
  static const std::regex sli("^sli\\b");
  static const std::regex rst("^rst ([0-9])$");
  static const std::regex copy("^(\\w+ (?:[0-7],)?\\(i[xy][+-][0-9a-f]+h\\)) & ld (\\w),.*$");
  if (std::regex_search(text, m, relative)) {
    const int target = address + std::stoi(m[1].str());
    std::ostringstream value;
    value << std::hex << (target & 0xFFFF) << "h";
    text = m.prefix().str() + value.str() + m.suffix().str();
  }
  text = std::regex_replace(text, sli, "sll");
  text = std::regex_replace(text, rst, "rst $1h");
  if (std::regex_search(text, m, copy))
    text = m[1].str().rfind("bit", 0) == 0 ? m[1].str() : m[1].str() + "," + m[2].str();
  return Canonical(text);
}

// The duplicates as the undocumented-Z80 documentation gives them.
const std::map<std::uint8_t, std::string> kEdDuplicates = {
    {0x4C, "neg"},  {0x54, "neg"},  {0x5C, "neg"},  {0x64, "neg"},        {0x6C, "neg"},
    {0x74, "neg"},  {0x7C, "neg"},  {0x55, "retn"}, {0x5D, "retn"},       {0x65, "retn"},
    {0x6D, "retn"}, {0x75, "retn"}, {0x7D, "retn"}, {0x4E, "im 0"},       {0x66, "im 0"},
    {0x6E, "im 0"}, {0x76, "im 1"}, {0x7E, "im 2"}, {0x63, "ld (nn),hl"}, {0x6B, "ld hl,(nn)"}};

struct Reference {
  std::string text;
  std::size_t length = 0;
  bool illegal = false;
};

// z80dasm's lines by address; the address is the comment that ends a line.
std::map<std::uint16_t, Reference> ParseZ80dasm(const std::string& output) {
  std::map<std::uint16_t, Reference> lines;
  std::istringstream in(output);
  std::string line;
  std::vector<std::uint16_t> order;
  const std::regex shape("^\\s+(.*?)\\s*;([0-9a-f]{4})$");
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, m, shape)) continue;
    const auto address = static_cast<std::uint16_t>(std::stoul(m[2].str(), nullptr, 16));
    Reference ref;
    ref.text = m[1].str();
    ref.illegal = ref.text.rfind("defb", 0) == 0;
    lines[address] = ref;
    order.push_back(address);
  }
  for (std::size_t i = 0; i + 1 < order.size(); ++i) lines[order[i]].length = order[i + 1] - order[i];
  return lines;
}

TEST(Z80DecoderDifferential, EveryOpcodeOfEveryTableMatchesZ80dasm) {
  BITLOOM_NEED_TOOL("z80dasm");
  const auto cases = Cases();
  std::vector<std::uint8_t> image;
  for (const auto& bytes : cases) {
    std::vector<std::uint8_t> slot = bytes;
    slot.resize(kStride, 0x00);
    image.insert(image.end(), slot.begin(), slot.end());
  }
  image.resize(image.size() + kStride, 0x00);
  ToolDir dir;
  dir.WriteBytes("all.bin", image);
  const CommandResult run =
      RunCommand("z80dasm -a -u -g " + std::to_string(kOrigin) + " " + dir.File("all.bin"), false);
  ASSERT_EQ(run.status, 0) << run.out;
  const auto reference = ParseZ80dasm(run.out);

  int compared = 0, failures = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto address = static_cast<std::uint16_t>(kOrigin + i * kStride);
    const std::vector<std::uint8_t>& bytes = cases[i];
    const Instruction ours = Decode(bytes, address);
    char hex[40] = "";
    for (std::size_t b = 0; b < bytes.size(); ++b)
      std::snprintf(hex + 3 * b, sizeof hex - 3 * b, "%02X ", bytes[b]);
    const auto it = reference.find(address);
    ASSERT_NE(it, reference.end()) << "z80dasm has no line at the case " << hex;
    const Reference& ref = it->second;
    ++compared;
    std::string expected;
    std::size_t expectedLength = ref.length;
    if (bytes[0] == 0xED && ref.illegal && kEdDuplicates.count(bytes[1])) {
      expected = kEdDuplicates.at(bytes[1]);
      std::ostringstream word;
      word << std::hex << (bytes[2] | bytes[3] << 8) << "h";
      expected = std::regex_replace(expected, std::regex("nn"), word.str());
      expectedLength = bytes[1] == 0x63 || bytes[1] == 0x6B ? 4 : 2;
    } else if (ref.illegal) {
      // Difference 5: both say "no instruction"; ours is the first byte.
      if (ours.defined || ours.length != 1) {
        ADD_FAILURE() << hex << ": z80dasm: " << ref.text << ", ours: " << InstructionText(ours);
        ++failures;
      }
      continue;
    } else {
      expected = FromZ80dasm(ref.text, address);
    }
    const std::string got = Canonical(InstructionText(ours));
    if (!ours.defined || got != expected || ours.length != expectedLength) {
      ADD_FAILURE() << hex << ": z80dasm: " << ref.text << " (" << expected << ", " << expectedLength
                    << " bytes), ours: " << got << " (" << int{ours.length} << " bytes)";
      if (++failures > 40) FAIL() << "too many differences";
    }
  }
  EXPECT_EQ(compared, static_cast<int>(cases.size()));
}

}  // namespace
}  // namespace bitloom::test
