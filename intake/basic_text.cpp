// BASIC text into the program the ROM keeps in memory, and BASIC programs
// into tape images.

#include <algorithm>
#include <cstring>
#include <string>

#include "analysis/level2_basic.h"
#include "decode/tape_format.h"
#include "intake/intake_format.h"
#include "intake/tape_image.h"
#include "save/cas_output.h"

namespace bitloom {
namespace {

constexpr std::uint8_t kDataToken = 0x88;
constexpr std::uint8_t kPrintToken = 0xB2;
constexpr std::uint8_t kFirstToken = 0x80;
constexpr std::uint8_t kLastKeyword = 0xFA;  // MID$; FBh is the apostrophe, the rest unnamed
// Counts the text alone; the line number, any pointer and the closing byte come on top of it.
constexpr std::size_t kMaxLineText = 255;
constexpr std::uint32_t kMaxLevel2Line = 65529;
constexpr std::uint32_t kMaxLevel1Line = 32767;
constexpr std::uint8_t kEndOfFile = 0x1A;

std::uint8_t Upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 0x20) : c; }

// The text is a view into the caller's bytes, so a TextLine must not outlive them.
struct TextLine {
  std::size_t fileLine = 0;  // 1-based
  std::string_view text;
};

// Lines ending in CR, LF or CR LF; a Ctrl-Z ends the text, as a disk save
// leaves it. Blank lines are left out.
std::vector<TextLine> SplitLines(std::span<const std::uint8_t> bytes) {
  bytes = WithoutByteOrderMark(bytes);
  std::vector<TextLine> lines;
  const char* p = reinterpret_cast<const char*>(bytes.data());
  std::size_t n = bytes.size();
  // An empty input may come with a null pointer, which memchr must not be given, so it is called
  // only when there are bytes. Cutting n here hides the Ctrl-Z and whatever follows it from the
  // loop.
  if (const void* eof = n ? std::memchr(p, kEndOfFile, n) : nullptr)
    n = static_cast<std::size_t>(static_cast<const char*>(eof) - p);
  std::size_t at = 0, fileLine = 1;
  while (at < n) {
    std::size_t end = at;
    while (end < n && p[end] != '\r' && p[end] != '\n') ++end;
    const std::string_view text(p + at, end - at);
    // A blank line is dropped but still counted in fileLine, so failure messages give the true
    // position in the file.
    if (text.find_first_not_of(" \t") != std::string_view::npos) lines.push_back({fileLine, text});
    // Steps onto the LF of a CR LF so that the pair ends one line; otherwise the LF would count as
    // a further blank line and put later line numbers out.
    if (end < n && p[end] == '\r' && end + 1 < n && p[end + 1] == '\n') ++end;
    at = end + 1;
    ++fileLine;
  }
  return lines;
}

std::string LineFailure(const TextLine& line, std::string_view what) {
  return "Line " + std::to_string(line.fileLine) + " of the text " + std::string(what);
}

// The line number after any blanks, as the ROM reads it; the rest after it.
struct Numbered {
  std::uint32_t number = 0;
  std::string_view rest;
  std::optional<std::string> failure;
};

Numbered ReadLineNumber(const TextLine& line, std::uint32_t highest) {
  Numbered out;
  std::string_view t = line.text;
  // When nothing but blanks is left, find_first_not_of gives npos, and min turns that into the
  // whole length, since removing more than the view holds is undefined. A tab is not skipped: one
  // before the number leaves no digits and fails.
  t.remove_prefix(std::min(t.find_first_not_of(' '), t.size()));
  std::size_t digits = 0;
  std::uint64_t number = 0;
  while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') {
    // The number stops growing once it is past the limit, so a long run of digits can't overflow
    // it. With a limit of 65529, 99999999 stays at 99999, while digits goes on to 8 so that the
    // message can quote the number in full.
    if (number <= highest) number = number * 10 + static_cast<unsigned>(t[digits] - '0');
    ++digits;
  }
  if (digits == 0) {
    out.failure = LineFailure(line, "does not start with a line number");
  } else if (number > highest) {
    out.failure =
        LineFailure(line, "has line number " + std::string(t.substr(0, digits)) +
                              ", out of range: a line number is at most " + std::to_string(highest));
  }
  // These are filled in after a failure too, so callers test failure before using them.
  out.number = static_cast<std::uint32_t>(number);
  out.rest = t.substr(digits);
  return out;
}

std::optional<std::string> CheckOrder(const TextLine& line, std::uint32_t number,
                                      std::optional<std::uint32_t> previous) {
  // The first line has no predecessor and passes; a repeated number fails just as a falling one
  // does.
  if (!previous || number > *previous) return std::nullopt;
  return LineFailure(line, "(line number " + std::to_string(number) + ") does not follow line " +
                               std::to_string(*previous) + ": the line numbers must rise");
}

// The keyword the text at `at` starts with, compared as the ROM compares:
// in table order, the first that matches whole.
std::optional<std::pair<std::uint8_t, std::size_t>> MatchKeyword(std::string_view text, std::size_t at) {
  const std::uint8_t first = Upper(static_cast<std::uint8_t>(text[at]));
  // No word boundary is asked for, so a keyword inside a longer name matches too. Where one
  // keyword begins with another, the one earlier in the table wins, so the order of the table
  // decides the result.
  for (unsigned token = kFirstToken; token <= kLastKeyword; ++token) {
    const char* name = KeywordNames[token - 0x60];
    if (static_cast<std::uint8_t>(name[0]) != first) continue;
    const std::size_t length = std::strlen(name);
    if (at + length > text.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < length && same; ++k)
      same = Upper(static_cast<std::uint8_t>(text[at + k])) == static_cast<std::uint8_t>(name[k]);
    if (same) return std::make_pair(static_cast<std::uint8_t>(token), length);
  }
  return std::nullopt;
}

// One line's text after its number, crunched: keywords to tokens and letters
// to capitals outside strings, remarks and DATA; "?" is PRINT, ELSE gets its
// colon, the apostrophe is ":REM'".
std::vector<std::uint8_t> Crunch(std::string_view text) {
  std::vector<std::uint8_t> out;
  bool inString = false, inData = false, inRemark = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    // The order of these tests decides which state wins. In a remark, quotes mean nothing. A
    // string is tested before DATA, so a colon inside quotes does not end the DATA statement, and
    // inData stays set until the string closes.
    if (inRemark) {
      out.push_back(c);
      continue;
    }
    if (inString) {
      out.push_back(c);
      if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      out.push_back(c);
      inString = true;
      continue;
    }
    if (inData) {
      out.push_back(c);
      // The colon is stored and normal crunching resumes after it: "data a:?b" becomes 88h, a
      // blank, a small a, the colon, B2h and a capital B.
      if (c == ':') inData = false;
      continue;
    }
    if (c == '?') {
      out.push_back(kPrintToken);
      continue;
    }
    if (c == '\'') {
      out.insert(out.end(), {':', kBasicRem, kBasicApostrophe});
      inRemark = true;
      continue;
    }
    if (const auto keyword = MatchKeyword(text, i)) {
      const std::uint8_t token = keyword->first;
      if (token == kBasicElse) out.push_back(':');
      out.push_back(token);
      inRemark = token == kBasicRem;
      inData = token == kDataToken;
      // The loop's own step supplies the last character of the keyword.
      i += keyword->second - 1;
      continue;
    }
    out.push_back(Upper(c));
  }
  return out;
}

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::string TooLong(std::size_t n, std::string_view how) {
  return "is " + std::to_string(n) + " bytes long" + std::string(how) + "; a BASIC line holds at most " +
         std::to_string(kMaxLineText);
}

}  // namespace

TokenisedProgram TokeniseLevel2Text(std::span<const std::uint8_t> bytes, std::uint16_t start) {
  TokenisedProgram out;
  std::optional<std::uint32_t> previous;
  std::uint32_t address = start;
  for (const TextLine& line : SplitLines(bytes)) {
    Numbered numbered = ReadLineNumber(line, kMaxLevel2Line);
    // Each failure returns an empty program, so a half-built one never reaches the caller.
    if (numbered.failure) return {{}, numbered.failure};
    if (auto order = CheckOrder(line, numbered.number, previous)) return {{}, order};
    previous = numbered.number;
    // The ROM drops the one blank that parts the number from the statement.
    std::string_view rest = numbered.rest;
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const std::vector<std::uint8_t> text = Crunch(rest);
    // Measured after crunching because the length can move either way: a keyword shrinks to one
    // byte, while an apostrophe grows to three.
    if (text.size() > kMaxLineText) return {{}, LineFailure(line, TooLong(text.size(), " once tokenised"))};
    address += 4 + static_cast<std::uint32_t>(text.size()) + 1;
    if (address > 0xFFFF) return {{}, LineFailure(line, "does not fit in memory")};
    PutWord(out.program, address);
    PutWord(out.program, numbered.number);
    out.program.insert(out.program.end(), text.begin(), text.end());
    out.program.push_back(0x00);
  }
  // Set by the first accepted line, so it also tells whether there was one; input of blank lines
  // alone ends here.
  if (!previous) return {{}, std::string("The text holds no BASIC line")};
  // A zero where the next pointer would stand ends the program.
  PutWord(out.program, 0);
  return out;
}

TokenisedProgram Level1ProgramFromText(std::span<const std::uint8_t> bytes) {
  TokenisedProgram out;
  std::optional<std::uint32_t> previous;
  for (const TextLine& line : SplitLines(bytes)) {
    Numbered numbered = ReadLineNumber(line, kMaxLevel1Line);
    if (numbered.failure) return {{}, numbered.failure};
    if (auto order = CheckOrder(line, numbered.number, previous)) return {{}, order};
    previous = numbered.number;
    // Level I keeps the text as typed, the blank after the number too; it
    // knows capitals only.
    std::vector<std::uint8_t> text;
    for (char ch : numbered.rest) text.push_back(Upper(static_cast<std::uint8_t>(ch)));
    if (text.size() > kMaxLineText) return {{}, LineFailure(line, TooLong(text.size(), ""))};
    // There is no pointer here and no end marker after the last line: Level1BasicTapeRaw derives
    // the end address from the size of the program.
    PutWord(out.program, numbered.number);
    out.program.insert(out.program.end(), text.begin(), text.end());
    out.program.push_back(kLevel1LineEnd);
    // Keeps the start address plus the size within 16 bits, since the tape header has two bytes
    // for the end address.
    if (out.program.size() > 0xFFFF - kLevel1BasicStart)
      return {{}, LineFailure(line, "does not fit in memory")};
  }
  if (!previous) return {{}, std::string("The text holds no BASIC line")};
  return out;
}

// The program must bring its own 0000h end marker, because no length is written to the tape.
std::vector<std::uint8_t> Level2BasicTapeRaw(char name, std::span<const std::uint8_t> program) {
  std::vector<std::uint8_t> raw(kRomLeaderL2, kPulseLeaderByte);
  raw.push_back(kPulseSync);
  raw.insert(raw.end(), 3, kBasicHeader);
  raw.push_back(static_cast<std::uint8_t>(name));
  raw.insert(raw.end(), program.begin(), program.end());
  return raw;
}

std::vector<std::uint8_t> Level1BasicTapeRaw(std::span<const std::uint8_t> program) {
  std::vector<std::uint8_t> raw(kRomLeaderL1, kPulseLeaderByte);
  raw.push_back(kPulseSync);
  // The end address is one past the last byte, so end minus start is the program's length.
  const std::uint32_t end = kLevel1BasicStart + static_cast<std::uint32_t>(program.size());
  raw.insert(raw.end(), {static_cast<std::uint8_t>(kLevel1BasicStart >> 8),
                         static_cast<std::uint8_t>(kLevel1BasicStart & 0xFF),
                         static_cast<std::uint8_t>(end >> 8), static_cast<std::uint8_t>(end)});
  unsigned sum = 0;
  for (std::uint8_t b : program) sum += b;
  raw.insert(raw.end(), program.begin(), program.end());
  // Chosen so that the program bytes and the checksum add up to zero in the low byte; the
  // addresses are not counted. A sum of 1234h gives CCh, and a sum ending in 00h gives 100h, which
  // the cast turns into 00h.
  raw.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
  return raw;
}

}  // namespace bitloom
