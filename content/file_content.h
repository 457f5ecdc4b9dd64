#pragma once
// What a decoded tape file holds, parsed once from its bytes: its kind, the
// program, the tape's own name, the load blocks with their checks, the entry
// address, the BASIC line chain, and every fault with the bytes it covers.
// The listers render from it, the writers write from it, the CLI takes the
// verdict from it; the walks follow the analysers' rules, so all of them see
// one tape.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decode/tape_file.h"
#include "decode/tape_format.h"
#include "disasm/disassembly.h"

namespace bitloom {

// A file's kind, from its content type and speed.
enum class ContentKind : std::uint8_t {
  Level2Basic,  // a Level II BASIC program (L2 or HI)
  System,       // a SYSTEM tape (L2 or HI)
  Level1Basic,  // a Level I BASIC program
  Level1Code,   // a Level I machine-code block at 41FEh
  Level1Dump,   // a Level I memory dump
  Data,         // anything else: shown as bytes only
};

ContentKind ContentKindOf(const TapeFile& file);
inline bool IsLevel2Basic(const TapeFile& file) { return ContentKindOf(file) == ContentKind::Level2Basic; }
inline bool IsSystemTape(const TapeFile& file) { return ContentKindOf(file) == ContentKind::System; }
// SYSTEM tapes, Level I code and dumps load blocks of machine code.
inline bool LoadsMachineCode(ContentKind kind) {
  return kind == ContentKind::System || kind == ContentKind::Level1Code || kind == ContentKind::Level1Dump;
}
// Every kind but Data has an analysis that ends in a verdict.
inline bool HasAnalysis(const TapeFile& file) { return ContentKindOf(file) != ContentKind::Data; }

// The tape format's two checks. A SYSTEM load block's checksum is the 8-bit
// sum of its address bytes and its data; a Level I file's checksum brings the
// 8-bit sum of its data and itself to 0.
std::uint8_t Sum8(std::span<const std::uint8_t> bytes);
inline std::uint8_t SystemBlockChecksum(std::span<const std::uint8_t> addressAndData) {
  return Sum8(addressAndData);
}

// Bytes [first, end) of a buffer.
struct ByteSpan {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  std::uint32_t size() const { return end - first; }
  bool empty() const { return end == first; }
  bool Contains(std::uint32_t offset) const { return offset >= first && offset < end; }
  friend bool operator==(const ByteSpan&, const ByteSpan&) = default;
};

// The same bytes as the window's inclusive span; none for no bytes.
inline std::optional<RawSpan> Inclusive(ByteSpan span) {
  if (span.empty()) return std::nullopt;
  return RawSpan{span.first, span.end - 1};
}

enum class Severity : std::uint8_t { Suspicious, Bad };

enum class FaultKind : std::uint8_t {
  // Every kind.
  Truncated,        // the file ends inside a field, a line or a record
  StrayBeforeSync,  // Level I: bytes other than 00h before the A5h
  // Level II BASIC.
  NoProgram,       // nothing, or no name byte, after the header
  BadName,         // the name byte is no letter or digit
  StartTooLow,     // the program starts below Level II BASIC's lowest start
  BadNextPointer,  // a line's next pointer does not point past its 00h
  LineOrder,       // a line number not above the one before it
  HiddenText,      // a 00h inside a line: LIST stops there
  // SYSTEM.
  NameLength,       // a name not of six characters
  BlockChecksum,    // a load block whose checksum does not hold
  StrayData,        // bytes between records, followed by another record
  Garbage,          // bytes after which no record follows
  DataAfterEnd,     // two or more bytes after the transfer record
  PartialLastByte,  // the last byte was read from fewer than eight bits
  // Level I.
  StopAddress,   // the end address disagrees with the length, or lies past 4K
  BadCharacter,  // a Level I BASIC byte outside 20h-5Fh
  Checksum,      // the file's checksum does not hold, or is missing
  EntryAddress,  // a machine-code entry address outside the program RAM
};

// A few words for a fault ("block checksum wrong"), for lists and tooltips.
const char* FaultName(FaultKind kind);

struct Fault {
  FaultKind kind;
  Severity severity;
  ByteSpan bytes;  // in FileContent::bytes
  ByteSpan raw;    // the same bytes in the file's raw bytes
};

// The plain BASIC listing finds only faults of the line chain and text; the
// name, the start and the checksum are the analysis's.
bool ListingFinds(FaultKind kind);

enum class Check : std::uint8_t { Holds, Fails, Missing };

// A block the file loads: what it puts where, the bytes of its record, and
// its checksum.
struct TapeBlock {
  disasm::LoadBlock load;   // bytes cut at the file's end are not there
  std::uint32_t count = 0;  // the bytes the record says it holds
  ByteSpan bytes;           // SYSTEM: marker through checksum; Level I: the loaded bytes
  ByteSpan data;            // the loaded bytes on the tape
  ByteSpan raw;             // `bytes` in the file's raw bytes
  Check check = Check::Missing;
  std::uint8_t stored = 0;    // the checksum byte, when there is one
  std::uint8_t computed = 0;  // SYSTEM: the sum the byte should hold
};

// One line of a BASIC program, as the listing walks it.
struct ProgramLine {
  std::uint16_t number = 0;
  std::uint16_t address = 0;  // Level II: where the line stands in memory
  std::uint16_t next = 0;     // Level II: its next pointer
  std::uint16_t end = 0;      // Level II: the address of its 00h (where a repaired pointer says)
  // Level II, a pointer that is wrong: the pointer a plausible end of the
  // line gives (0 for none found). It may lie past FFFFh.
  std::uint32_t realNext = 0;
  ByteSpan bytes;                 // pointer (Level I: number) through terminator, or as far as the walk read
  ByteSpan text;                  // the text, without the terminator
  bool linked = true;             // the next pointer (Level I: the 0Dh) ends the line where it should
  bool nextPastEnd = false;       // Level II: the pointer is plausible, but the file ends before it
  bool numberOutOfOrder = false;  // not above the number before it
};

// A Level II line's text, walked as LIST walks it: from the text's first
// byte to the line's end address and the 00h there. ELSE is stored as
// ":ELSE" and the apostrophe remark as ":REM'"; LIST steps over the colon
// (and the REM), so a walk can step past the end and run on.
class Level2LineWalk {
 public:
  Level2LineWalk(std::span<const std::uint8_t> bytes, std::uint32_t p, std::uint16_t address,
                 std::uint16_t end)
      : d_(bytes), p_(p), address_(address), end_(end) {}
  // Moves to the next byte shown; false at the end of the bytes.
  bool Next() {
    const auto end = static_cast<std::uint32_t>(d_.size());
    if (p_ >= end) return false;
    std::uint32_t r = end - p_;
    if (r > 1 && d_[p_] == ':' && d_[p_ + 1] == kBasicElse) {
      ++p_;
      ++address_;
      --r;
    }
    if (r > 2 && d_[p_] == ':' && d_[p_ + 1] == kBasicRem && d_[p_ + 2] == kBasicApostrophe) {
      p_ += 2;
      address_ = static_cast<std::uint16_t>(address_ + 2);
    }
    return true;
  }
  // Moves past that byte; true when it ended the line at its 00h (then
  // past the 00h too).
  bool Advance() {
    ++p_;
    ++address_;
    if (address_ == end_ && p_ < d_.size() && d_[p_] == 0x00) {
      ++p_;
      ++address_;
      return true;
    }
    return false;
  }
  std::uint32_t p() const { return p_; }
  std::uint16_t address() const { return address_; }

 private:
  std::span<const std::uint8_t> d_;
  std::uint32_t p_;
  std::uint16_t address_;
  std::uint16_t end_;
};

// Where an address lies in a Level I machine's memory.
enum class Level1Area : std::uint8_t {
  Rom,           // the 4K ROM: a start there is odd, but may be meant
  Gap,           // between the ROM and the i/o area
  Io,            // the i/o area
  Screen,        // the screen RAM
  Housekeeping,  // BASIC's housekeeping area below 41FEh
  Ram,           // the program RAM
  Beyond16K,     // no Level I machine has RAM there
};
Level1Area Level1AreaOf(std::uint32_t address);

// The checksum of a Level I file: over the data, the byte after it.
struct FileChecksum {
  Check check = Check::Missing;
  std::uint8_t stored = 0;
  std::uint8_t computed = 0;  // the byte that would make it hold
};

// A SYSTEM tape's records after its name, in tape order.
struct SystemRecord {
  enum class Type : std::uint8_t {
    Block,     // a load block, `block` its index (one cut short has no checksum)
    Transfer,  // the transfer record
    Stray,     // bytes followed by another record
    Garbage,   // bytes after which no record follows
    Cut,       // a marker the file ends right after, or inside its count, address or transfer address
  };
  Type type;
  ByteSpan bytes;
  std::size_t block = 0;
};

enum class Verdict : std::uint8_t { AllOk, Suspicious, Bad };
const char* VerdictText(Verdict verdict);  // "all ok", "suspicious", "bad"

// Views into the file's buffers: valid while the TapeFile lives unchanged.
struct FileContent {
  ContentKind kind = ContentKind::Data;
  TapeSpeed speed = TapeSpeed::L2;
  // The bytes the model reads, and its spans count in: framed for HI files,
  // raw otherwise.
  std::span<const std::uint8_t> bytes;
  bool deframed = false;      // `bytes` are a high-speed file's de-framed bytes
  std::uint32_t rawSize = 0;  // the length of the file's raw bytes
  // The bytes after the leader and sync byte (HI: framed). Level I: after the
  // next A5h; Level II: after the byte that follows the 00h leader, or all of
  // them when there is no leader.
  std::span<const std::uint8_t> payload;
  // A Level II program as it stands in memory, from the first line's next
  // pointer through the 0000h end marker (all after the name byte when the
  // chain does not reach it); a Level I program between the address fields
  // and the checksum. Empty for the other kinds.
  std::span<const std::uint8_t> program;
  // The tape's own name without surrounding blanks: a Level II program's
  // name byte, a SYSTEM tape's name; empty when it has none.
  std::string name;
  std::uint32_t leaderZeros = 0;  // the 00h bytes the file starts with
  std::uint32_t sync = 0;         // Level I: where the A5h is (the end when there is none)
  ByteSpan strayBytes;            // Level I: bytes other than 00h before the A5h
  FileChecksum checksum;          // Level I
  // Level II BASIC: where the program starts in memory; Level I: the end
  // address. Only set where the tape has it.
  std::optional<std::uint16_t> start;
  std::optional<std::uint16_t> stop;
  // SYSTEM: the name field, up to the first record; Level II BASIC: the name byte.
  ByteSpan nameBytes;
  // SYSTEM, Level I code and dump: what they load, in tape order.
  std::vector<TapeBlock> blocks;
  std::vector<SystemRecord> records;
  // Where the program is started: a SYSTEM tape's transfer record, a Level I
  // code block's first two bytes. A dump has none.
  std::optional<std::uint16_t> entry;
  ByteSpan entryBytes;  // the transfer address's bytes
  std::vector<ProgramLine> lines;
  // Level II BASIC: where the walk of the line chain stopped short of the
  // file's end, at the end marker or at a line cut before its text.
  std::optional<std::uint32_t> chainStop;
  std::vector<Fault> faults;  // in the order the bytes are read

  // Bad when any fault is, else suspicious when any fault is; none for Data.
  std::optional<Verdict> verdict() const;
  // The same for what the plain BASIC listing finds.
  bool ListingBad() const;
  // The raw bytes a span of `bytes` covers: HI files are read de-framed.
  ByteSpan ToRaw(ByteSpan span) const;
  // The first fault of a kind, or null.
  const Fault* Find(FaultKind faultKind) const;
  // The faults that cover a raw byte.
  std::vector<const Fault*> FaultsAt(std::uint32_t rawOffset) const;
};

FileContent ReadContent(const TapeFile& file);
// The file read as the given kind, whatever its own: an analyser asked for
// one kind reads the bytes by that kind's rules.
FileContent ReadContentAs(const TapeFile& file, ContentKind kind);

// Clears the file's ok flag when the analysis finds it bad, as showing the
// analysis does; returns the verdict (none for Data).
std::optional<Verdict> ApplyVerdict(TapeFile& file);

// The program the Disassembly tab follows and assembler source is written
// from: the blocks, the entry (SYSTEM without one: the first block; a dump:
// 4200h and the ROM's reset address) and remarks. Empty for other kinds.
disasm::Program LoadedProgram(const FileContent& content);
inline disasm::Program LoadedProgram(const TapeFile& file) { return LoadedProgram(ReadContent(file)); }

// The loaded memory from the lowest to the highest loaded address; bytes no
// block loads are 00h, later blocks overwrite earlier ones, a block wraps
// from FFFFh to 0000h. `lowest` gets the lowest address.
std::vector<std::uint8_t> MemoryImage(const FileContent& content, std::uint16_t* lowest = nullptr);

}  // namespace bitloom
