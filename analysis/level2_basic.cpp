/*
 * Lists a Level II BASIC program, at either tape speed, as an analysis or as plain program lines.
 * Header gives the recording's opening fields and decides whether lines can follow; Line then has
 * Text walk each line's bytes while RenderByte builds the output in text_. Flags that ScanText
 * sets during the walk choose how line feeds look and which warnings follow the line, so they
 * start afresh for each one. Run ends with the verdict and the extent.
 */
#include "analysis/level2_basic.h"

#include <string>

#include "analysis/hex_dump.h"
#include "analysis/line_text.h"
#include "content/file_content.h"
#include "decode/tape_format.h"

namespace bitloom {

// clang-format off
const std::array<const char*, 160> KeywordNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF", "VT", "FF", "CR",
    "SO", "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC",
    "FS", "GS", "RS", "US",
    // 80h
    "END", "FOR", "RESET", "SET", "CLS", "CMD", "RANDOM", "NEXT",
    "DATA", "INPUT", "DIM", "READ", "LET", "GOTO", "RUN", "IF",
    "RESTORE", "GOSUB", "RETURN", "REM", "STOP", "ELSE", "TRON", "TROFF",
    "DEFSTR", "DEFINT", "DEFSNG", "DEFDBL", "LINE", "EDIT", "ERROR", "RESUME",
    // A0h
    "OUT", "ON", "OPEN", "FIELD", "GET", "PUT", "CLOSE", "LOAD",
    "MERGE", "NAME", "KILL", "LSET", "RSET", "SAVE", "SYSTEM", "LPRINT",
    "DEF", "POKE", "PRINT", "CONT", "LIST", "LLIST", "DELETE", "AUTO",
    "CLEAR", "CLOAD", "CSAVE", "NEW", "TAB(", "TO", "FN", "USING",
    // C0h
    "VARPTR", "USR", "ERL", "ERR", "STRING$", "INSTR", "POINT", "TIME$",
    "MEM", "INKEY$", "THEN", "NOT", "STEP", "+", "-", "*",
    "/", "[", "AND", "OR", ">", "=", "<", "SGN",
    "INT", "ABS", "FRE", "INP", "POS", "SQR", "RND", "LOG",
    // E0h
    "EXP", "COS", "SIN", "TAN", "ATN", "PEEK", "CVI", "CVS",
    "CVD", "EOF", "LOC", "LOF", "MKI$", "MKS$", "MKD$", "CINT",
    "CSNG", "CDBL", "FIX", "LEN", "STR$", "VAL", "ASC", "CHR$",
    "LEFT$", "RIGHT$", "MID$", "'", "\xAB" "FCh\xBB", "\xAB" "FDh\xBB", "\xAB" "FEh\xBB",
    "\xAB" "FFh\xBB",
};
// clang-format on

namespace {

constexpr std::uint8_t kLineFeed = 0x0A;

const char* KnownStartText(std::uint32_t start) {
  switch (start) {
    case 0x42E9: return "42E9h is the default address of Model I Level II ROM BASIC";
    case 0x43E9: return "43E9h is the default address of Model III ROM BASIC";
    case 0x6EBB: return "6EBBh is the default address of Model I LDOS 5.3.1 BASIC";
    case 0x7226: return "7226h is the default address of Model I DOSPLUS 3.5 BASIC";
    default: return nullptr;
  }
}

bool IsLetterOrDigit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// 7Fh counts as plain text here and is passed on unchanged.
bool IsPlainText(std::uint8_t c) { return c >= 0x20 && c < 0x80; }

class Level2Lister {
 public:
  Level2Lister(bool analysisMode, const FileContent& content, ListContext& context)
      : analysis_(analysisMode),
        c_(content),
        context_(context),
        list_(context.list),
        d_(content.bytes.data()),
        end_(static_cast<std::uint32_t>(content.bytes.size())) {}

  void Run() {
    if (Header()) {
      for (const ProgramLine& line : c_.lines) Line(line);
    }
    // The line after this, in an analysis the verdict, leads to the place where the chain of lines
    // stopped.
    if (c_.chainStop) context_.MarkLine(d_ + *c_.chainStop);
    if (analysis_) {
      const Verdict verdict = c_.verdict().value_or(Verdict::AllOk);
      // The verdict is a fault without a place of its own, so it carries no span.
      if (verdict == Verdict::Bad) list_.MarkFault(std::nullopt);
      list_.AddLine(VerdictText(verdict));
    }
    // Comes last because a dump of invisible bytes sets an extent of its own, which this replaces.
    // The width counts the lines added by AddProgramLine, not the analysis messages.
    list_.SetHorizontalExtent(context_.listCharWidth * context_.listWidthChars + 4);
  }

 private:
  void AddProgramLine() {
    if (text_.size() > context_.listWidthChars)
      context_.listWidthChars = static_cast<std::uint32_t>(text_.size());
    list_.AddLine(text_);
  }

  // Returns false when no program line can follow.
  bool Header() {
    context_.MarkLine(d_);
    if (end_ == 0) return false;  // nothing was recorded after the sync byte
    if (analysis_) {
      // The first byte tells the speeds apart: leader bytes open a Level II recording, and without
      // one the header is called high speed.
      if (d_[0] == kPulseLeaderByte)
        list_.AddLine(Format("Header level 2 %u times 00h then A5h", c_.leaderZeros));
      else list_.AddLine("Header highspeed");
      list_.AddLine("BASIC (D3h D3h D3h)");
    }
    // Has to come before the name byte is read, as that byte may not exist.
    if (c_.Find(FaultKind::NoProgram)) return false;  // the recording stops before the name byte
    const std::uint8_t name = d_[c_.nameBytes.first];
    if (analysis_) {
      if (IsLetterOrDigit(name)) {
        list_.AddLine(Format("Name '%c'", name));
      } else {
        context_.MarkFault(d_ + c_.nameBytes.first, d_ + c_.nameBytes.first);
        list_.AddLine(Format("Name bad %02X", name));
      }
    }
    // The start is only known from the first line's next pointer.
    if (!c_.start) return false;
    if (analysis_) {
      list_.AddLine(Format("PST (Program Statement Table) start at %04Xh", static_cast<unsigned>(*c_.start)));
      if (const char* known = KnownStartText(*c_.start)) list_.AddLine(known);
      list_.AddLine("Statements:");
    }
    return true;
  }

  // The bytes of [from, to) that are checked when a string or remark opens,
  // never past the end of the data.
  void ScanText(std::uint32_t from, std::uint32_t to, bool stopAtQuote, bool& nonAscii) {
    // The end comes from a line's end address, which in a damaged file can lie beyond the bytes
    // read. The scan leaves nonAscii as it was unless it finds such a byte, and a line feed on the
    // way sets lineFeedBreak_ for the rest of the line.
    if (to > end_) to = end_;
    for (std::uint32_t q = from; q < to; ++q) {
      const std::uint8_t c = d_[q];
      if (stopAtQuote && c == '"') return;
      if (c == kLineFeed) {
        lineFeedBreak_ = true;
      } else if (c < 0x20 || c >= 0x80) {
        nonAscii = true;
        return;
      }
    }
  }

  void RenderByte(std::uint8_t c) {
    if (IsPlainText(c)) {
      text_.push_back(static_cast<char>(c));
    } else if (c >= 0x80) {
      // The table holds 32 control names and then the tokens from 80h, with nothing for 20h to
      // 7Fh, hence the 60h: B2h gives index 82, "PRINT".
      text_.append(KeywordNames[c - 0x60]);
    } else if (c == kLineFeed && lineFeedBreak_) {
      // Reached only when ScanText met a line feed in this line. Otherwise the byte is treated
      // like other control codes, named in an analysis and dropped from a listing.
      if (analysis_) {
        text_.append(
            "\xAB"
            "LF\xBB");
      } else {
        // The screen breaks the line here, and so does the listing.
        AddProgramLine();
        text_.clear();
      }
    } else if (analysis_) {
      // 07h comes out as "07 BEL" between angle quotes.
      char shown[4] = {'\xAB', 0, 0, ' '};
      PutHexByte(shown + 1, c);
      text_.append(shown, sizeof shown).append(KeywordNames[c]).push_back('\xBB');
    }
  }

  void Line(const ProgramLine& line) {
    context_.MarkLine(d_ + line.bytes.first);
    text_.clear();
    if (analysis_) Appendf(text_, "<%04X> ", static_cast<unsigned>(line.address));
    Appendf(text_, "%u ", static_cast<unsigned>(line.number));
    // These must be cleared before Text runs, or a warning from one line would be repeated under
    // the next.
    inString_ = stringNonAscii_ = remNonAscii_ = lineFeedBreak_ = false;
    Text(line);
    AddProgramLine();

    if (analysis_) {
      // A next pointer past the end of the data is left out here; for other broken links the whole
      // line is marked.
      if (!line.linked && !line.nextPastEnd) {
        context_.MarkFault(d_ + line.bytes.first, d_ + line.bytes.end - 1);
        list_.AddLine(Format("bad next pointer %04Xh in this line", static_cast<unsigned>(line.next)));
        // A candidate is offered only if one was found and it differs from the pointer on the
        // tape.
        if (line.realNext && line.realNext != line.next)
          list_.AddLine(Format("possible real next pointer %04Xh", line.realNext & 0xFFFF));
      }
      if (stringNonAscii_) {
        list_.AddLine("string with non ascii characters found");
        list_.AddLine("possible machine code.");
      }
      if (remNonAscii_) {
        list_.AddLine("REM followed by non ascii characters found");
        list_.AddLine("possible machine code.");
      }
      if (line.numberOutOfOrder) {
        // The line number is in bytes 2 and 3, behind the two bytes of the next pointer.
        context_.MarkFault(d_ + line.bytes.first + 2, d_ + line.bytes.first + 3);
        list_.AddLine("Bad linenumber, not in rising order");
      }
    }
  }

  void Text(const ProgramLine& line) {
    const std::uint16_t lineEnd = line.end;
    // The walk starts behind the next pointer and line number, four bytes in, and keeps position
    // and memory address side by side.
    Level2LineWalk walk(c_.bytes, line.text.first, static_cast<std::uint16_t>(line.address + 4), lineEnd);
    while (walk.Next()) {
      const std::uint32_t p = walk.p();
      // The distance to the line's end is taken modulo 64K, so it holds across the top of memory:
      // from FFF0h to 0010h is 32 bytes.
      const std::uint16_t address = walk.address();
      // Position in the data of the line's end address.
      const std::uint32_t endPosition = p + static_cast<std::uint16_t>(lineEnd - address);
      const std::uint8_t c = d_[p];
      if (c == '"') {
        // Only an opening quote starts a scan; the closing one just ends the string.
        if (inString_) {
          inString_ = false;
        } else {
          inString_ = true;
          if (!stringNonAscii_) ScanText(p + 1, endPosition, true, stringNonAscii_);
        }
      }
      if (c == kBasicRem || c == kBasicApostrophe) {
        if (!remNonAscii_) ScanText(p + 1, endPosition, false, remNonAscii_);
      }
      // The 00h at lineEnd is the normal end of a line. One at a lower address hides what follows,
      // so the visible part is listed first.
      if (analysis_ && c == 0x00 && address < lineEnd) {
        // LIST stops at this byte and never shows the rest of the line.
        AddProgramLine();
        list_.AddLine(
            "\xAB"
            "00\xBBline truncated early invisible part in hex");
        // Counts from this byte through the one at the end address: 4300h to 4305h is 6 bytes. The
        // next step cuts it to the data left.
        std::uint32_t hidden = static_cast<std::uint32_t>(lineEnd - address) + 1;
        if (hidden > end_ - p) hidden = end_ - p;
        // A line that runs on over many others meets their 00h bytes too;
        // showing only what no earlier dump showed keeps the list linear.
        const std::uint32_t from = p > dumpedTo_ ? p : dumpedTo_;
        // If earlier dumps reached position 200, 80 hidden bytes from 150 show only 200 to 229.
        if (p + hidden > from) {
          HexDump(false, d_ + from, p + hidden - from, 0, context_);
          dumpedTo_ = p + hidden;
        }
        text_.clear();
      }
      // The walk goes on after a dump, so the bytes behind the 00h are also rendered as text.
      RenderByte(c);
      // Returning here leaves the last piece in text_ for Line to add. The cut below comes after
      // this test so that a line ending at the limit gets no empty piece.
      if (walk.Advance()) return;
      if (text_.size() > kListLineCut) {
        AddProgramLine();
        text_.clear();
      }
    }
  }

  const bool analysis_;
  const FileContent& c_;
  ListContext& context_;
  ListSink& list_;
  const std::uint8_t* d_;
  const std::uint32_t end_;
  std::uint32_t dumpedTo_ = 0;  // end of the bytes an invisible-part dump showed
  bool inString_ = false;
  bool stringNonAscii_ = false;
  bool remNonAscii_ = false;
  bool lineFeedBreak_ = false;
  std::string text_;
};

}  // namespace

void ListLevel2Basic(bool analysisMode, TapeFile& file, ListContext& context) {
  const FileContent c = ReadContentAs(file, ContentKind::Level2Basic);
  Level2Lister(analysisMode, c, context).Run();
  // The listing is judged by its own, separate test because it shows no verdict. The flag is only
  // cleared here, not set.
  if (analysisMode ? c.verdict() == Verdict::Bad : c.ListingBad()) file.ok = 0;
}

}  // namespace bitloom
