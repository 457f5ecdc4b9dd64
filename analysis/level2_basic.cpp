#include "analysis/level2_basic.h"

#include <string>

#include "analysis/hex_dump.h"
#include "analysis/line_text.h"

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

constexpr std::uint8_t kElse = 0x95;
constexpr std::uint8_t kRem = 0x93;
constexpr std::uint8_t kApostrophe = 0xFB;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint32_t kLowestProgramStart = 0x42E9;
// A line is at most 4 bytes of pointer and number, 255 of text and its 00h.
constexpr std::uint32_t kMaxLineSpan = 261;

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

bool IsPlainText(std::uint8_t c) { return c >= 0x20 && c < 0x80; }

class Level2Lister {
 public:
  Level2Lister(bool analysisMode, TapeFile& file, ListContext& context)
      : analysis_(analysisMode), file_(file), context_(context), list_(context.list) {
    const ByteView bytes = ProgramBytes(file);
    d_ = bytes.data;
    end_ = bytes.size;
  }

  void Run() {
    if (Header()) Lines();
    if (analysis_) AddVerdictLine();
    list_.SetHorizontalExtent(context_.listCharWidth * context_.listWidthChars + 4);
    if (bad_) file_.ok = 0;
  }

 private:
  std::uint32_t Word(std::uint32_t at) const {
    return static_cast<std::uint32_t>(d_[at]) | (static_cast<std::uint32_t>(d_[at + 1]) << 8);
  }

  void AddProgramLine() {
    if (text_.size() > context_.listWidthChars)
      context_.listWidthChars = static_cast<std::uint32_t>(text_.size());
    list_.AddLine(text_);
  }

  void AddVerdictLine() {
    if (bad_) {
      list_.MarkFault(std::nullopt);
      list_.AddLine("bad");
    } else if (suspicious_) list_.AddLine("suspicious");
    else list_.AddLine("all ok");
  }

  // Returns false when no program line can follow.
  bool Header() {
    context_.MarkLine(d_);
    if (end_ == 0) {
      // Nothing was recorded after the sync byte: the program is missing.
      bad_ = true;
      return false;
    }
    if (d_[0] == 0x00) {
      std::uint32_t n = 0;
      while (n < end_ && d_[n] == 0x00) ++n;
      p_ = n < end_ ? n + 1 : end_;
      if (analysis_) {
        list_.AddLine(Format("Header level 2 %u times 00h then A5h", n));
        list_.AddLine("BASIC (D3h D3h D3h)");
      }
    } else if (analysis_) {
      list_.AddLine("Header highspeed");
      list_.AddLine("BASIC (D3h D3h D3h)");
    }
    p_ += 3;
    if (p_ >= end_) {
      // The recording stops before the name byte: no program at all.
      bad_ = true;
      return false;
    }
    const std::uint8_t name = d_[p_];
    if (analysis_) {
      if (IsLetterOrDigit(name)) {
        list_.AddLine(Format("Name '%c'", name));
      } else {
        context_.MarkFault(d_ + p_, d_ + p_);
        list_.AddLine(Format("Name bad %02X", name));
        bad_ = true;
      }
    }
    ++p_;
    // The start is only known from the first line's next pointer; a buffer
    // that ends inside it ends the walk quietly.
    if (p_ + 2 > end_) return false;

    std::uint32_t terminator = p_ + 4;
    while (terminator < end_ && d_[terminator] != 0x00) ++terminator;
    const std::uint32_t k = (terminator < end_ ? terminator : end_) - p_;
    const std::uint32_t start = (Word(p_) - (k + 1)) & 0xFFFF;
    address_ = static_cast<std::uint16_t>(start);
    if (analysis_) {
      list_.AddLine(Format("PST (Program Statement Table) start at %04Xh", start));
      if (const char* known = KnownStartText(start)) list_.AddLine(known);
      list_.AddLine("Statements:");
      if (start < kLowestProgramStart) bad_ = true;
    }
    return true;
  }

  // The bytes of [from, to) that are checked when a string or remark opens,
  // never past the end of the data.
  void ScanText(std::uint32_t from, std::uint32_t to, bool stopAtQuote, bool& nonAscii) {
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

  // The first plausible end of a line whose next pointer is wrong: a 00h
  // followed by the end marker or by a pointer to a following line that ends
  // in 00h where it says. Returns 0 when none is found.
  std::uint32_t FindRealNext(std::uint32_t lineAddress) const {
    const std::uint32_t p = p_;
    for (std::uint32_t q = p + 5; q < p + kMaxLineSpan && q + 3 < end_; ++q) {
      if (d_[q] != 0x00) continue;
      const std::uint32_t addressOfQ = lineAddress + (q - p);
      if (d_[q + 1] == 0x00 && d_[q + 2] == 0x00) return addressOfQ + 1;
      const std::uint32_t w = Word(q + 1);
      if (w > addressOfQ + 5) {
        const std::uint32_t r = p + (w - lineAddress) - 1;
        if (r < end_ && r < q + kMaxLineSpan && d_[r] == 0x00) return addressOfQ + 1;
      }
    }
    return 0;
  }

  void RenderByte(std::uint8_t c) {
    if (IsPlainText(c)) {
      text_.push_back(static_cast<char>(c));
    } else if (c >= 0x80) {
      text_.append(KeywordNames[c - 0x60]);
    } else if (c == kLineFeed && lineFeedBreak_) {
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
      char shown[4] = {'\xAB', 0, 0, ' '};
      PutHexByte(shown + 1, c);
      text_.append(shown, sizeof shown).append(KeywordNames[c]).push_back('\xBB');
    }
  }

  void Lines() {
    std::uint32_t previousNumber = 0;
    while (p_ < end_) {
      const std::uint32_t a = address_;
      const std::uint32_t lineStart = p_;
      context_.MarkLine(d_ + p_);
      text_.clear();
      if (analysis_) Appendf(text_, "<%04X> ", a);
      if (p_ + 2 > end_) return;  // cut inside a next pointer
      const std::uint32_t n = Word(p_);
      if (n == 0) return;

      const bool inRange = a + 5 < n && n <= a + kMaxLineSpan;
      const std::uint32_t t = p_ + (n - a);  // only meaningful when in range
      const bool nextPastEnd = inRange && t > end_;
      const bool nextBad = !(inRange && t <= end_ && d_[t - 1] == 0x00);
      if (nextBad || nextPastEnd) bad_ = true;
      std::uint32_t e = n;
      if (nextBad && !nextPastEnd) {
        if (const std::uint32_t real = FindRealNext(a)) e = real;
      }

      p_ += 2;
      inString_ = stringNonAscii_ = remNonAscii_ = lineFeedBreak_ = false;
      if (p_ >= end_) return;
      if (p_ + 2 > end_) return;  // cut inside a line number
      const std::uint32_t number = Word(p_);
      Appendf(text_, "%u ", number);
      p_ += 2;
      if (p_ >= end_) return;

      address_ = static_cast<std::uint16_t>(a + 4);
      const std::uint16_t lineEnd = static_cast<std::uint16_t>(e - 1);
      TokenLoop(lineEnd);
      AddProgramLine();

      if (analysis_) {
        if (nextBad && !nextPastEnd) {
          context_.MarkFault(d_ + lineStart, d_ + std::min(p_, end_) - 1);
          list_.AddLine(Format("bad next pointer %04Xh in this line", n));
          if (e != n) list_.AddLine(Format("possible real next pointer %04Xh", e & 0xFFFF));
        }
        if (stringNonAscii_) {
          list_.AddLine("string with non ascii characters found");
          list_.AddLine("possible machine code.");
        }
        if (remNonAscii_) {
          list_.AddLine("REM followed by non ascii characters found");
          list_.AddLine("possible machine code.");
        }
      }
      if (previousNumber != 0 && number <= previousNumber) {
        if (analysis_) {
          context_.MarkFault(d_ + lineStart + 2, d_ + lineStart + 3);
          list_.AddLine("Bad linenumber, not in rising order");
        }
        bad_ = true;
      }
      previousNumber = number;
    }
  }

  // Position in the data of the line's end address, counted from p.
  std::uint32_t LineEndPosition(std::uint16_t lineEnd) const {
    return p_ + static_cast<std::uint16_t>(lineEnd - address_);
  }

  void TokenLoop(std::uint16_t lineEnd) {
    while (p_ < end_) {
      std::uint32_t r = end_ - p_;
      // ELSE is stored as ":ELSE", the apostrophe remark as ":REM'"; LIST
      // shows neither the colon nor the REM.
      if (r > 1 && d_[p_] == ':' && d_[p_ + 1] == kElse) {
        ++p_;
        ++address_;
        --r;
      }
      if (r > 2 && d_[p_] == ':' && d_[p_ + 1] == kRem && d_[p_ + 2] == kApostrophe) {
        p_ += 2;
        address_ = static_cast<std::uint16_t>(address_ + 2);
      }
      const std::uint8_t c = d_[p_];
      if (c == '"') {
        if (inString_) {
          inString_ = false;
        } else {
          inString_ = true;
          if (!stringNonAscii_) ScanText(p_ + 1, LineEndPosition(lineEnd), true, stringNonAscii_);
        }
      }
      if (c == kRem || c == kApostrophe) {
        if (!remNonAscii_) ScanText(p_ + 1, LineEndPosition(lineEnd), false, remNonAscii_);
      }
      if (analysis_ && c == 0x00 && address_ < lineEnd) {
        // LIST stops at this byte and never shows the rest of the line.
        AddProgramLine();
        list_.AddLine(
            "\xAB"
            "00\xBBline truncated early invisible part in hex");
        std::uint32_t hidden = static_cast<std::uint32_t>(lineEnd - address_) + 1;
        if (hidden > end_ - p_) hidden = end_ - p_;
        // A line that runs on over many others meets their 00h bytes too;
        // showing only what no earlier dump showed keeps the list linear.
        const std::uint32_t from = p_ > dumpedTo_ ? p_ : dumpedTo_;
        if (p_ + hidden > from) {
          HexDump(false, d_ + from, p_ + hidden - from, 0, context_);
          dumpedTo_ = p_ + hidden;
        }
        text_.clear();
        suspicious_ = true;
      }
      RenderByte(c);
      ++p_;
      ++address_;
      if (address_ == lineEnd && p_ < end_ && d_[p_] == 0x00) {
        ++p_;
        ++address_;
        return;
      }
      if (text_.size() > kListLineCut) {
        AddProgramLine();
        text_.clear();
      }
    }
  }

  const bool analysis_;
  TapeFile& file_;
  ListContext& context_;
  ListSink& list_;
  const std::uint8_t* d_ = nullptr;
  std::uint32_t end_ = 0;
  std::uint32_t p_ = 0;
  std::uint16_t address_ = 0;
  std::uint32_t dumpedTo_ = 0;  // end of the bytes an invisible-part dump showed
  bool bad_ = false;
  bool suspicious_ = false;
  bool inString_ = false;
  bool stringNonAscii_ = false;
  bool remNonAscii_ = false;
  bool lineFeedBreak_ = false;
  std::string text_;
};

}  // namespace

void ListLevel2Basic(bool analysisMode, TapeFile& file, ListContext& context) {
  Level2Lister(analysisMode, file, context).Run();
}

}  // namespace bitloom
