/*
 * Reads one tape file as the kind of content its type and speed call for, and gathers lines,
 * records, blocks and a list of faults with their positions. ReadContentAs picks the byte view,
 * raw or without framing bits, has a Parser walk it into a FileContent, then takes name and
 * program from the payload. The verdict follows from the fault list, except that plain data gets
 * none. LoadedProgram and MemoryImage build on the finished blocks, so the read comes first.
 * Parser offsets count in the parsed bytes; ToRaw turns them into offsets in the recording.
 */
#include "content/file_content.h"

#include <algorithm>

#include "decode/framing.h"
#include "decode/tape_format.h"

namespace bitloom {
namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
// RAM limits of the Level I machines, for the end and entry addresses.
constexpr std::uint32_t kEnd4K = 0x5000;
constexpr std::uint32_t kEnd16K = 0x8000;
constexpr std::uint32_t kCompleteDump = kMemorySize + 1;  // and its checksum byte

bool IsPrintable(std::uint8_t c) { return c >= 0x20 && c <= 0x7E; }
bool IsLetterOrDigit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsLevel1Character(std::uint8_t c) { return c >= 0x20 && c <= 0x5F; }

std::string Trimmed(std::string s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

// One walk over c.bytes, writing its findings straight into c. The constructor takes the data
// pointer and the size at once, so c.bytes must be set before a Parser is made, and so must
// deframed and rawSize, which Add needs through ToRaw.
class Parser {
 public:
  Parser(const TapeFile& file, FileContent& c)
      : file_(file), c_(c), d_(c.bytes.data()), end_(Size(c.bytes)) {}

  void Level2Basic();
  void System();
  void Level1Basic();
  void Level1Code();
  void Level1Dump();

 private:
  static std::uint32_t Size(std::span<const std::uint8_t> s) { return static_cast<std::uint32_t>(s.size()); }
  // Low byte first and without a bounds check: the caller makes sure that at + 2 does not pass
  // end_.
  std::uint32_t Word(std::uint32_t at) const {
    return d_[at] | (static_cast<std::uint32_t>(d_[at + 1]) << 8);
  }
  std::uint32_t BigEndianWord(std::uint32_t at) const {
    return (static_cast<std::uint32_t>(d_[at]) << 8) | d_[at + 1];
  }
  // Clamps both ends, so callers may name bytes past the data: with 10 bytes, Span(12, 14) becomes
  // the empty span {10, 10}.
  ByteSpan Span(std::uint32_t first, std::uint32_t end) const {
    end = std::min(end, end_);
    return {std::min(first, end), end};
  }
  // Stores the clamped span twice, in parsed and in raw offsets. The order of the calls is the
  // order in the fault list, which Find and HiddenText depend on.
  void Add(FaultKind kind, Severity severity, std::uint32_t first, std::uint32_t end) {
    const ByteSpan at = Span(first, end);
    c_.faults.push_back({kind, severity, at, c_.ToRaw(at)});
  }
  // The 00h leader: its length, which is where the byte after it is.
  std::uint32_t Leader() {
    std::uint32_t n = 0;
    while (n < end_ && d_[n] == kPulseLeaderByte) ++n;
    c_.leaderZeros = n;
    return n;
  }
  // Returns end_ when no marker follows, which callers take as nothing more to read.
  std::uint32_t NextMarker(std::uint32_t from) const {
    while (from < end_ && !IsSystemMarker(d_[from])) ++from;
    return from;
  }
  // Level I: the leader, stray bytes up to the A5h; returns its position.
  std::uint32_t Level1Sync(bool strayIsFault);
  std::uint32_t FindRealNext(std::uint32_t p, std::uint32_t lineAddress) const;
  void HiddenText(std::uint32_t first, std::uint32_t end);

  const TapeFile& file_;
  FileContent& c_;
  const std::uint8_t* d_;
  std::uint32_t end_;
};

// Level II BASIC, walked as LIST walks it: a line runs to where its next
// pointer says (or to a plausible real end when the pointer is wrong).
void Parser::Level2Basic() {
  // An empty file must leave here, as d_[0] is read next.
  if (end_ == 0) {
    Add(FaultKind::NoProgram, Severity::Bad, 0, 0);
    return;
  }
  std::uint32_t p = 0;
  if (d_[0] == kPulseLeaderByte) {
    const std::uint32_t n = Leader();
    // Steps over the leader and the one byte after it, whatever its value. Data that does not open
    // with a leader byte is taken to begin with the header.
    p = n < end_ ? n + 1 : end_;
  }
  p += kBasicHeaderBytes;
  if (p >= end_) {
    Add(FaultKind::NoProgram, Severity::Bad, p - kBasicHeaderBytes, end_);
    return;
  }
  c_.nameBytes = {p, p + 1};
  if (!IsLetterOrDigit(d_[p])) Add(FaultKind::BadName, Severity::Bad, p, p + 1);
  ++p;
  if (p + 2 > end_) return;  // cut inside the first pointer: nothing to walk

  // The program's address is not on the tape: the first line ends at its
  // terminator, just before where its next pointer points.
  std::uint32_t terminator = p + 4;
  while (terminator < end_ && d_[terminator] != 0x00) ++terminator;
  // k is the terminator's offset from the next pointer. The search began four bytes in because the
  // pointer and the line number may hold 00h themselves. With k = 16h and a pointer of 4300h, the
  // program starts at 4300h - 17h = 42E9h.
  const std::uint32_t k = std::min(terminator, end_) - p;
  const auto start = static_cast<std::uint16_t>((Word(p) - (k + 1)) & 0xFFFF);
  c_.start = start;
  if (start < kLevel2BasicStart) Add(FaultKind::StartTooLow, Severity::Bad, p, p + 2);

  std::uint16_t address = start;
  std::uint32_t previousNumber = 0;
  while (p < end_) {
    const std::uint32_t a = address;
    const std::uint32_t first = p;
    // A return inside the loop leaves this at the first byte of the line that was not walked. For
    // a program with an end marker that is the marker's own position.
    c_.chainStop = first;      // until the line is walked
    if (p + 2 > end_) return;  // cut inside a next pointer
    const std::uint32_t n = Word(p);
    if (n == 0) return;
    // A line takes at least six bytes here: pointer, number, one text byte and the 00h. At address
    // 42E9h the lowest accepted pointer is therefore 42EFh. The sums are in 32 bits, so they do
    // not wrap near FFFFh.
    const bool inRange = a + 5 < n && n <= a + kMaxBasicLineSpan;
    const std::uint32_t t = p + (n - a);  // only meaningful when in range
    const bool nextPastEnd = inRange && t > end_;
    // The range tests come first and keep d_[t - 1] inside the data. A pointer past the end sets
    // both flags, since t <= end_ fails too; the search for a real end is then skipped, as the
    // line's end would lie beyond the data.
    const bool nextBad = !(inRange && t <= end_ && d_[t - 1] == 0x00);
    if (nextBad || nextPastEnd) Add(FaultKind::BadNextPointer, Severity::Bad, p, p + 2);
    std::uint32_t e = n;
    std::uint32_t real = 0;
    if (nextBad && !nextPastEnd) {
      real = FindRealNext(p, a);
      if (real) e = real;
    }
    p += 2;
    if (p >= end_ || p + 2 > end_) return;  // cut inside a line number
    const std::uint32_t number = Word(p);
    p += 2;
    if (p >= end_) return;

    c_.chainStop.reset();
    const auto lineEnd = static_cast<std::uint16_t>(e - 1);
    const std::uint32_t text = p;
    // The text starts four bytes after the line's address, behind pointer and number. Offset and
    // address are handed over as a pair and read back as a pair below, so that they stay in step.
    Level2LineWalk walk(c_.bytes, p, static_cast<std::uint16_t>(a + 4), lineEnd);
    bool terminated = false;
    while (!terminated && walk.Next()) {
      const std::uint32_t q = walk.p();
      // A 00h before the line's end hides what follows, up to and including the terminator. With
      // the end at 4310h and the 00h at 4308h that makes 9 bytes, or fewer if the data stops
      // earlier.
      if (d_[q] == 0x00 && walk.address() < lineEnd) {
        // LIST stops here and never shows the rest of the line.
        const std::uint32_t hidden =
            std::min(static_cast<std::uint32_t>(lineEnd - walk.address()) + 1, end_ - q);
        HiddenText(q, q + hidden);
      }
      terminated = walk.Advance();
    }
    p = walk.p();
    // The next line's address comes from where the walk stopped, not from the pointer n, so one
    // wrong pointer does not put the following lines at wrong addresses.
    address = walk.address();
    ProgramLine line;
    line.number = static_cast<std::uint16_t>(number);
    line.address = static_cast<std::uint16_t>(a);
    line.next = static_cast<std::uint16_t>(n);
    line.end = lineEnd;
    line.realNext = real;
    line.bytes = {first, p};
    // Leaves out the closing 00h if the walk reached it; a line cut by the end of the data keeps
    // its last byte.
    line.text = {text, terminated ? p - 1 : p};
    line.linked = !nextBad && !nextPastEnd;
    line.nextPastEnd = nextPastEnd;
    // Equal numbers count as out of order too: 20 after 20 is marked. A previous number of 0 is
    // not compared, because 0 also stands for no line so far.
    line.numberOutOfOrder = previousNumber != 0 && number <= previousNumber;
    c_.lines.push_back(line);
    if (line.numberOutOfOrder) Add(FaultKind::LineOrder, Severity::Bad, first + 2, first + 4);
    previousNumber = number;
  }
}

// A line that runs on meets more 00h bytes in what it already hides.
void Parser::HiddenText(std::uint32_t first, std::uint32_t end) {
  // Looks at the newest fault alone. If that one is hidden text and reaches first, it is stretched
  // and its raw span worked out again: bytes 10 to 20 followed by 15 to 20 stay one fault. This
  // spares a separate fault for each 00h in the same hidden stretch.
  Fault* last = c_.faults.empty() ? nullptr : &c_.faults.back();
  if (last && last->kind == FaultKind::HiddenText && last->bytes.end >= first) {
    last->bytes.end = std::max(last->bytes.end, end);
    last->raw = c_.ToRaw(last->bytes);
  } else {
    Add(FaultKind::HiddenText, Severity::Suspicious, first, end);
  }
}

// The first plausible end of a line whose next pointer is wrong: a 00h
// followed by the end marker or by a pointer to a following line that ends
// in 00h where it says. 0 when none is found.
std::uint32_t Parser::FindRealNext(std::uint32_t p, std::uint32_t lineAddress) const {
  // Starts behind pointer, number and one byte of text, and stops while the two bytes after q can
  // still be read as a word.
  for (std::uint32_t q = p + 5; q < p + kMaxBasicLineSpan && q + 3 < end_; ++q) {
    if (d_[q] != 0x00) continue;
    const std::uint32_t addressOfQ = lineAddress + (q - p);
    // Three 00h in a row are the terminator and the end marker, so this was the program's last
    // line.
    if (d_[q + 1] == 0x00 && d_[q + 2] == 0x00) return addressOfQ + 1;
    const std::uint32_t w = Word(q + 1);
    if (w > addressOfQ + 5) {
      // r is the offset at which the following line would have its terminator. With the line at
      // offset 100 and address 5000h, a 00h at offset 120 has address 5014h. If the word after it
      // is 5020h, r is 100 + 32 - 1 = 131, and a 00h there confirms 5015h as the real next
      // address.
      const std::uint32_t r = p + (w - lineAddress) - 1;
      if (r < end_ && r < q + kMaxBasicLineSpan && d_[r] == 0x00) return addressOfQ + 1;
    }
  }
  return 0;
}

// Walks name, blocks and transfer record in tape order, and ends at the transfer record, at a cut
// or at garbage. What was read up to then stays in c_, so a damaged tape still yields its blocks.
void Parser::System() {
  std::uint32_t p = 0;
  if (end_ > 0 && d_[0] == kPulseLeaderByte) {
    const std::uint32_t n = Leader();
    p = n < end_ ? n + 1 : end_;
  }
  if (p < end_) ++p;  // the 55h
  const std::uint32_t name = p;
  while (p < end_ && !IsSystemMarker(d_[p]) && IsPrintable(d_[p])) ++p;
  p = NextMarker(p);  // what else comes before the first record counts as name
  c_.nameBytes = Span(name, p);
  if (p - name != kSystemNameLength) Add(FaultKind::NameLength, Severity::Suspicious, name, p);
  using Type = SystemRecord::Type;
  // Notes the number of blocks stored so far, which for a block record is the block's own index.
  // It must therefore be called before the block is pushed; after the push the index would be one
  // too high.
  auto record = [this](Type type, std::uint32_t first, std::uint32_t end) {
    c_.records.push_back({type, Span(first, end), c_.blocks.size()});
  };

  while (p < end_) {
    const std::uint32_t start = p;
    if (d_[p] == kBlockMarker) {
      // Marker, count byte and load address take four bytes; with fewer there is no block to
      // build, just a cut record.
      if (p + 4 > end_) {
        record(Type::Cut, start, end_);
        Add(FaultKind::Truncated, Severity::Bad, start, end_);
        return;
      }
      TapeBlock block;
      // A count byte of 0 stands for 256, the one length that does not fit into a byte.
      block.count = d_[p + 1] == 0 ? 256 : d_[p + 1];
      block.load.address = static_cast<std::uint16_t>(Word(p + 2));
      const std::uint32_t data = p + 4;
      // The count may promise more than the tape holds: with a count of 256 and 40 bytes left, 40
      // are loaded.
      const std::uint32_t present = std::min(block.count, end_ - data);
      block.load.bytes.assign(d_ + data, d_ + data + present);
      block.data = {data, data + present};
      // The 1 is the checksum byte. A block that lacks it is kept with the bytes it has, but its
      // checksum is not compared.
      if (data + block.count + 1 > end_) {
        block.bytes = Span(start, end_);
        block.raw = c_.ToRaw(block.bytes);
        record(Type::Block, start, end_);
        c_.blocks.push_back(std::move(block));
        Add(FaultKind::Truncated, Severity::Bad, start, end_);
        return;
      }
      // Covers the two address bytes and the data, hence count + 2 from p + 2; marker and count
      // byte stay out of the sum.
      block.computed = SystemBlockChecksum(c_.bytes.subspan(p + 2, block.count + 2));
      block.stored = d_[data + block.count];
      block.check = block.stored == block.computed ? Check::Holds : Check::Fails;
      // The next record is looked for where the count says, even when the checksum fails, so one
      // damaged block does not hide those after it.
      p = data + block.count + 1;
      block.bytes = {start, p};
      block.raw = c_.ToRaw(block.bytes);
      if (block.check == Check::Fails) Add(FaultKind::BlockChecksum, Severity::Bad, start, p);
      record(Type::Block, start, p);
      c_.blocks.push_back(std::move(block));
    } else if (d_[p] == kTransferMarker) {
      ++p;
      if (end_ - p < 2) {
        record(Type::Cut, start, end_);
        Add(FaultKind::Truncated, Severity::Bad, start, end_);
        return;
      }
      c_.entry = static_cast<std::uint16_t>(Word(p));
      c_.entryBytes = {p, p + 2};
      record(Type::Transfer, start, p + 2);
      // One byte left over is let pass without a fault; two or more are data after the end. With
      // none left, an incomplete last byte is the high byte of the entry address, which makes that
      // address doubtful.
      const std::uint32_t rest = end_ - (p + 2);
      if (rest >= 2) {
        Add(FaultKind::DataAfterEnd, Severity::Suspicious, p + 2, end_);
      } else if (rest == 0 && file_.partialLastByte) {
        Add(FaultKind::PartialLastByte, Severity::Suspicious, p + 1, p + 2);
      }
      return;
    } else {
      // If another marker follows, the bytes between are merely suspicious and the walk goes on
      // there. Without one, the rest of the tape cannot be read as records, which is bad.
      const std::uint32_t q = NextMarker(p);
      if (q < end_) {
        record(Type::Stray, p, q);
        Add(FaultKind::StrayData, Severity::Suspicious, p, q);
        p = q;
      } else {
        record(Type::Garbage, p, end_);
        Add(FaultKind::Garbage, Severity::Bad, p, end_);
        return;
      }
    }
  }
}

// Returns end_, and stores it as the sync position, if there is no sync byte; the callers' length
// checks then find the file cut short. The flag decides whether stray bytes become a fault; their
// span is stored in both cases.
std::uint32_t Parser::Level1Sync(bool strayIsFault) {
  std::uint32_t p = 0;
  if (end_ > 0 && d_[0] == kPulseLeaderByte) p = Leader();
  if (p < end_ && d_[p] != kPulseSync) {
    std::uint32_t q = p + 1;
    while (q < end_ && d_[q] != kPulseSync) ++q;
    c_.strayBytes = {p, q};
    if (strayIsFault) Add(FaultKind::StrayBeforeSync, Severity::Bad, p, q);
    p = q;
  }
  c_.sync = p;
  return p;
}

void Parser::Level1Basic() {
  const std::uint32_t sync = Level1Sync(true);
  if (sync + 5 > end_) {
    Add(FaultKind::Truncated, Severity::Bad, sync, end_);
    return;
  }
  // Sync byte and four address bytes come before the program. The stop address is the second pair;
  // the first pair is not looked at here.
  const std::uint32_t program = sync + 5;
  const std::uint32_t stop = BigEndianWord(sync + 3);
  c_.stop = static_cast<std::uint16_t>(stop);
  // The bytes after the address fields include the checksum byte, hence the + 1: a stop address 99
  // above the start calls for 100 bytes. The signed 64-bit sums keep a stop address below the
  // start from wrapping round to a large length.
  const bool lengthAgrees =
      static_cast<std::int64_t>(end_ - program) == static_cast<std::int64_t>(stop) - kLevel1BasicStart + 1;
  if (!lengthAgrees) Add(FaultKind::StopAddress, Severity::Bad, sync + 3, sync + 5);
  else if (stop >= kEnd4K) Add(FaultKind::StopAddress, Severity::Suspicious, sync + 3, sync + 5);
  if (program == end_) {
    Add(FaultKind::Truncated, Severity::Bad, sync + 1, end_);  // not even a checksum byte
    return;
  }
  // The checksum byte is part of the sum, so an intact program adds up to 0 modulo 256.
  const std::uint8_t sum = Sum8(c_.bytes.subspan(program));

  const std::uint32_t last = end_ - 1;  // the checksum byte
  std::uint32_t q = program;
  if (q + 2 > end_) {
    Add(FaultKind::Truncated, Severity::Bad, q, end_);
  } else {
    std::uint32_t previous = Word(q);
    bool outOfOrder = false;
    for (;;) {
      ProgramLine line;
      line.number = static_cast<std::uint16_t>(Word(q));
      line.numberOutOfOrder = outOfOrder;
      line.bytes.first = q;
      q += 2;
      line.text.first = q;
      std::uint32_t badFrom = 0;
      bool inBad = false;
      // Bad characters that stand together become one fault: the run starts at badFrom and is
      // closed by the next good character, or after the loop if it reaches the line's end. The
      // bound is last, so the checksum byte is not taken for text.
      while (q < last && d_[q] != kCarriageReturn) {
        const bool bad = !IsLevel1Character(d_[q]);
        if (bad && !inBad) badFrom = q;
        if (!bad && inBad) Add(FaultKind::BadCharacter, Severity::Bad, badFrom, q);
        inBad = bad;
        ++q;
      }
      if (inBad) Add(FaultKind::BadCharacter, Severity::Bad, badFrom, q);
      line.text.end = std::min(q, end_);
      if (q < last) {
        ++q;  // the 0Dh
      } else {
        // No 0Dh before the checksum byte: the line is kept, but marked as not linked to a
        // following one.
        line.linked = false;
        Add(FaultKind::Truncated, Severity::Bad, line.bytes.first, end_);
      }
      line.bytes.end = std::min(q, end_);
      c_.lines.push_back(line);
      // With q below last at least two bytes remain, so reading the next line number stays within
      // the data.
      if (q >= last) break;
      const std::uint32_t number = Word(q);
      outOfOrder = number <= previous;
      if (outOfOrder) Add(FaultKind::LineOrder, Severity::Bad, q, q + 2);
      previous = number;
    }
  }
  // The third value is the checksum byte that would have been right. If 10h is stored and the sum
  // comes to 03h, it is 0Dh: the other bytes add up to F3h, and F3h + 0Dh is 0 modulo 256.
  c_.checksum = {sum == 0 ? Check::Holds : Check::Fails, d_[last], static_cast<std::uint8_t>(d_[last] - sum)};
  if (c_.checksum.check == Check::Fails) Add(FaultKind::Checksum, Severity::Bad, last, end_);
}

void Parser::Level1Code() {
  const std::uint32_t sync = Level1Sync(true);
  // What the program loads: everything after the address fields but the
  // checksum byte, at 41FEh; its first two bytes are the entry address.
  const std::uint32_t body = sync + 5;
  // The comparison keeps the subtraction from wrapping when the file is cut in its header. Ten
  // bytes after the address fields mean nine loaded bytes and the checksum byte.
  const std::uint32_t loaded = body < end_ ? end_ - body - 1 : 0;
  if (loaded > 0) {
    TapeBlock block;
    block.load.address = kLevel1CodeStart;
    block.load.bytes.assign(d_ + body, d_ + body + loaded);
    block.count = loaded;
    block.data = block.bytes = {body, body + loaded};
    block.raw = c_.ToRaw(block.bytes);
    block.stored = d_[end_ - 1];
    const std::uint8_t sum = Sum8(c_.bytes.subspan(body));
    block.computed = static_cast<std::uint8_t>(block.stored - sum);
    // The block gets its check here, before the faults are judged, so its bytes can be used even
    // if a later test finds the file bad.
    block.check = sum == 0 ? Check::Holds : Check::Fails;
    c_.blocks.push_back(std::move(block));
  }
  if (loaded >= 2) {
    c_.entry = static_cast<std::uint16_t>(Word(body));
    c_.entryBytes = {body, body + 2};
  }

  if (sync + 5 > end_) {
    Add(FaultKind::Truncated, Severity::Bad, sync, end_);
    return;
  }
  const std::uint32_t stop = BigEndianWord(sync + 3);
  c_.stop = static_cast<std::uint16_t>(stop);
  // Counts the checksum byte as well, so the same + 1 as in Level1Basic applies to the stop
  // address.
  const std::uint32_t k = end_ - body;
  if (static_cast<std::int64_t>(k) != static_cast<std::int64_t>(stop) - kLevel1CodeStart + 1)
    Add(FaultKind::StopAddress, Severity::Bad, sync + 3, sync + 5);
  else if (stop >= kEnd4K) Add(FaultKind::StopAddress, Severity::Suspicious, sync + 3, sync + 5);
  if (k < 2) {
    Add(FaultKind::Truncated, Severity::Bad, body, end_);  // no entry address
    return;
  }
  // A start in the ROM may well be meant; the other areas below the program
  // RAM hold no program, and a Level I machine has at most 16K of RAM.
  const Level1Area area = Level1AreaOf(Word(body));
  if (area == Level1Area::Rom) Add(FaultKind::EntryAddress, Severity::Suspicious, body, body + 2);
  else if (area != Level1Area::Ram) Add(FaultKind::EntryAddress, Severity::Bad, body, body + 2);
  const std::uint8_t sum = Sum8(c_.bytes.subspan(body));
  c_.checksum = {sum == 0 ? Check::Holds : Check::Fails, d_[end_ - 1],
                 static_cast<std::uint8_t>(d_[end_ - 1] - sum)};
  if (c_.checksum.check == Check::Fails) Add(FaultKind::Checksum, Severity::Bad, end_ - 1, end_);
  // The last byte of such a file is its checksum byte, so that is the one marked as incomplete.
  if (file_.partialLastByte) Add(FaultKind::PartialLastByte, Severity::Suspicious, end_ - 1, end_);
}

void Parser::Level1Dump() {
  const std::uint32_t sync = Level1Sync(false);  // stray bytes before a dump are ignored
  // With the sync byte missing or near the end, sync + 5 would lie past the data and k would wrap;
  // the minimum makes k 0 instead.
  const std::uint32_t memory = std::min(sync + 5, end_);
  const std::uint32_t k = end_ - memory;
  const std::uint32_t size = std::min(k, kMemorySize);
  TapeBlock block;
  if (size > 0) {
    block.load.address = kLevel1BasicStart;
    block.load.bytes.assign(d_ + memory, d_ + memory + size);
    block.count = size;
    block.data = block.bytes = {memory, memory + size};
    block.raw = c_.ToRaw(block.bytes);
  }
  // The checksum is judged at exactly the full length, where the last byte is known to be the
  // checksum byte. A shorter dump has its bytes taken as memory and is cut short; in a longer one
  // the block stops at the memory size and the bytes after the checksum's place are data after the
  // end.
  if (k == kCompleteDump) {
    const std::uint8_t sum = Sum8(c_.bytes.subspan(memory));
    block.stored = d_[end_ - 1];
    block.computed = static_cast<std::uint8_t>(block.stored - sum);
    block.check = sum == 0 ? Check::Holds : Check::Fails;
    c_.checksum = {block.check, block.stored, block.computed};
    if (block.check == Check::Fails) Add(FaultKind::Checksum, Severity::Bad, end_ - 1, end_);
  } else if (k < kCompleteDump) {
    Add(FaultKind::Truncated, Severity::Bad, memory, end_);
  } else {
    Add(FaultKind::DataAfterEnd, Severity::Bad, memory + kCompleteDump, end_);
  }
  // Pushed last, since the checksum fields are filled in after the bytes. An empty dump adds no
  // block.
  if (size > 0) c_.blocks.push_back(std::move(block));
}

// Returns the program from its first line up to and including the two 00h bytes of the end marker,
// which drops what the tape holds after it. It works on the payload, not on the parser's lines.
std::span<const std::uint8_t> Level2Program(std::span<const std::uint8_t> payload) {
  if (payload.size() <= kBasicProgramOffset) return {};
  const std::span<const std::uint8_t> d = payload.subspan(kBasicProgramOffset);
  if (d.size() < 2) return d;
  auto word = [&d](std::size_t at) { return d[at] | (static_cast<std::uint32_t>(d[at + 1]) << 8); };
  // The program's address follows from the first line, as the listing takes it.
  std::size_t k = std::min<std::size_t>(4, d.size());
  while (k < d.size() && d[k] != 0x00) ++k;
  const std::uint32_t start = (word(0) - static_cast<std::uint32_t>(k + 1)) & 0xFFFF;
  std::size_t at = 0;
  while (at + 2 <= d.size()) {
    const std::uint32_t next = word(at);
    if (next == 0) return d.first(at + 2);
    const std::uint32_t address = (start + static_cast<std::uint32_t>(at)) & 0xFFFF;
    // A pointer must lead at least six bytes on, so each round moves forward and the loop comes to
    // an end.
    if (next <= address + 5 || next > address + kMaxBasicLineSpan) break;
    const std::size_t following = at + (next - address);
    if (following > d.size() || d[following - 1] != 0x00) break;
    at = following;
  }
  return d;  // not walkable to its end marker: all of it, nothing lost
}

}  // namespace

ContentKind ContentKindOf(const TapeFile& file) {
  const bool level1 = file.speed == TapeSpeed::L1;
  switch (file.contentType) {
    case TapeContent::Basic: return level1 ? ContentKind::Level1Basic : ContentKind::Level2Basic;
    case TapeContent::System: return level1 ? ContentKind::Level1Code : ContentKind::System;
    case TapeContent::Level1Dump: return ContentKind::Level1Dump;
    default: return ContentKind::Data;
  }
}

Level1Area Level1AreaOf(std::uint32_t address) {
  struct Bound {
    std::uint32_t below;
    Level1Area area;
  };
  // The first bound above the address decides, so the entries must stay in rising order. 3C10h is
  // not below 3C00h but is below 4000h, which gives Screen.
  static constexpr Bound kBounds[] = {
      {0x1000, Level1Area::Rom},
      {0x3000, Level1Area::Gap},
      {0x3C00, Level1Area::Io},
      {0x4000, Level1Area::Screen},
      {kLevel1CodeStart, Level1Area::Housekeeping},
      {kEnd16K, Level1Area::Ram},
  };
  for (const Bound& b : kBounds)
    if (address < b.below) return b.area;
  return Level1Area::Beyond16K;
}

// Gives the earliest fault of that kind, or null. The pointer leads into faults and is good until
// that list changes.
const Fault* FileContent::Find(FaultKind faultKind) const {
  for (const Fault& f : faults)
    if (f.kind == faultKind) return &f;
  return nullptr;
}

// Modulo 256: F3h and 0Dh give 0. No bytes give 0 too, so callers check for missing data
// themselves.
std::uint8_t Sum8(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (const std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint8_t>(sum);
}

const char* FaultName(FaultKind kind) {
  switch (kind) {
    case FaultKind::Truncated: return "cut short";
    case FaultKind::StrayBeforeSync: return "stray bytes before the sync byte";
    case FaultKind::NoProgram: return "no program";
    case FaultKind::BadName: return "name byte no letter or digit";
    case FaultKind::StartTooLow: return "program starts too low";
    case FaultKind::BadNextPointer: return "bad next pointer";
    case FaultKind::LineOrder: return "line number not rising";
    case FaultKind::HiddenText: return "00h hides the rest of the line";
    case FaultKind::NameLength: return "name not of six characters";
    case FaultKind::BlockChecksum: return "block checksum wrong";
    case FaultKind::StrayData: return "stray bytes between records";
    case FaultKind::Garbage: return "garbage to the end";
    case FaultKind::DataAfterEnd: return "data after the end";
    case FaultKind::PartialLastByte: return "last byte incomplete";
    case FaultKind::StopAddress: return "end address wrong or past 4K";
    case FaultKind::BadCharacter: return "not a Level I character";
    case FaultKind::Checksum: return "checksum wrong or missing";
    case FaultKind::EntryAddress: return "entry address outside the program RAM";
  }
  return "fault";
}

// Names the three kinds that ListingBad leaves out, so a file can have the verdict Bad while its
// listing does not count as bad.
bool ListingFinds(FaultKind kind) {
  return kind != FaultKind::BadName && kind != FaultKind::StartTooLow && kind != FaultKind::Checksum;
}

const char* VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::Bad: return "bad";
    case Verdict::Suspicious: return "suspicious";
    default: return "all ok";
  }
}

// One bad fault settles it; otherwise a fault of lesser severity makes the file suspicious. Plain
// data has no verdict, which is not the same as all ok.
std::optional<Verdict> FileContent::verdict() const {
  if (kind == ContentKind::Data) return std::nullopt;
  Verdict v = Verdict::AllOk;
  for (const Fault& f : faults) {
    if (f.severity == Severity::Bad) return Verdict::Bad;
    v = Verdict::Suspicious;
  }
  return v;
}

bool FileContent::ListingBad() const {
  return std::any_of(faults.begin(), faults.end(),
                     [](const Fault& f) { return f.severity == Severity::Bad && ListingFinds(f.kind); });
}

ByteSpan FileContent::ToRaw(ByteSpan span) const {
  // Bytes parsed straight from raw have the same offsets there.
  if (!deframed) return span;
  // De-framed byte i takes stream bits 9i to 9i+8, its framing bit first.
  const auto first = static_cast<std::uint32_t>(kHiStreamStart + 9ull * span.first / 8);
  // Must come before the next step, where end - 1 would wrap for an empty span at 0.
  if (span.empty()) return {first, first};
  // The last bit of the last byte decides where the span ends. Byte 8 takes bits 72 to 80, so it
  // lies in stream bytes 9 and 10. Neighbouring bytes can share a raw byte, and so can their
  // faults.
  const auto last = static_cast<std::uint32_t>(kHiStreamStart + (9ull * (span.end - 1) + 8) / 8);
  return {first, std::min(last + 1, rawSize)};
}

std::vector<const Fault*> FileContent::FaultsAt(std::uint32_t rawOffset) const {
  std::vector<const Fault*> at;
  for (const Fault& f : faults)
    if (f.raw.Contains(rawOffset)) at.push_back(&f);
  return at;
}

FileContent ReadContent(const TapeFile& file) { return ReadContentAs(file, ContentKindOf(file)); }

// The caller's kind may differ from what the file's type suggests. The order matters: kind, speed,
// sizes and byte view are set before the Parser is made, and the spans point into the file's own
// data, so the file must outlive the result.
FileContent ReadContentAs(const TapeFile& file, ContentKind kind) {
  FileContent c;
  c.kind = kind;
  c.speed = file.speed;
  c.rawSize = file.rawLength();
  const std::span<const std::uint8_t> raw{file.raw.data(), file.raw.size()};
  const std::span<const std::uint8_t> framed{file.framed.data(), file.framed.size()};
  const bool level1 = c.kind == ContentKind::Level1Basic || c.kind == ContentKind::Level1Code ||
                      c.kind == ContentKind::Level1Dump;
  // Level I files are read from raw whatever their speed; the others
  // without a high-speed file's framing bits.
  c.deframed = file.speed == TapeSpeed::HI && !level1;
  c.bytes = c.deframed ? framed : raw;

  if (file.speed == TapeSpeed::HI) {
    c.payload = framed;
  } else if (file.speed == TapeSpeed::L1) {
    std::size_t p = 0;
    while (p < raw.size() && raw[p] == kPulseLeaderByte) ++p;
    while (p < raw.size() && raw[p] != kPulseSync) ++p;  // stray bytes before the A5h
    // Without a sync byte the payload is empty.
    c.payload = raw.subspan(p < raw.size() ? p + 1 : raw.size());
  } else {
    std::size_t p = 0;
    if (!raw.empty() && raw[0] == kPulseLeaderByte) {
      while (p < raw.size() && raw[p] == kPulseLeaderByte) ++p;
      // A tape that is nothing but leader gets an empty payload; one without a leader is taken
      // whole.
      p = p < raw.size() ? p + 1 : raw.size();  // whatever stands in the sync byte's place
    }
    c.payload = raw.subspan(p);
  }

  Parser parser(file, c);
  switch (c.kind) {
    case ContentKind::Level2Basic: parser.Level2Basic(); break;
    case ContentKind::System: parser.System(); break;
    case ContentKind::Level1Basic: parser.Level1Basic(); break;
    case ContentKind::Level1Code: parser.Level1Code(); break;
    case ContentKind::Level1Dump: parser.Level1Dump(); break;
    case ContentKind::Data: break;
  }

  const std::span<const std::uint8_t> d = c.payload;
  if (c.kind == ContentKind::Level2Basic) {
    if (d.size() >= kBasicProgramOffset && IsPrintable(d[kBasicProgramOffset - 1]))
      c.name = Trimmed(std::string(1, static_cast<char>(d[kBasicProgramOffset - 1])));
    c.program = Level2Program(d);
  } else if (c.kind == ContentKind::System) {
    std::string name;
    // Starts at 1 to pass over the 55h and ends at a marker, at an unprintable byte or at the
    // length limit. The fault check on the name works from nameBytes, so this limit does not
    // affect it.
    for (std::size_t p = 1;
         p < d.size() && !IsSystemMarker(d[p]) && IsPrintable(d[p]) && name.size() < kMaxTapeFileName; ++p)
      name.push_back(static_cast<char>(d[p]));
    c.name = Trimmed(std::move(name));
  } else if (c.kind == ContentKind::Level1Basic && d.size() > kLevel1AddressBytes) {
    // Drops the address bytes in front and the checksum byte behind. The size test keeps the
    // length from wrapping; with just one byte after the addresses the program is empty.
    c.program = d.subspan(kLevel1AddressBytes, d.size() - kLevel1AddressBytes - 1);
  }
  return c;
}

std::optional<Verdict> ApplyVerdict(TapeFile& file) {
  const std::optional<Verdict> v = ReadContent(file).verdict();
  // Can take ok away but does not give it back: a file that was classified as bad stays so even if
  // its content reads well.
  if (v == Verdict::Bad) file.ok = 0;
  return v;
}

// Turns blocks and entry address into what the disassembler starts from; oddities go into
// comments. Blocks with a failed checksum are passed on as well.
disasm::Program LoadedProgram(const FileContent& content) {
  disasm::Program program;
  switch (content.kind) {
    case ContentKind::System:
      for (const TapeBlock& b : content.blocks) program.blocks.push_back(b.load);
      program.entry = content.entry;
      if (!program.entry && !program.blocks.empty()) {
        // A tape cut before its transfer record still shows its code.
        program.entry = program.blocks.front().address;
        program.comments.push_back("no transfer address: code followed from the first load block");
      }
      if (program.blocks.empty()) program.comments.push_back("no load blocks");
      break;
    case ContentKind::Level1Code:
      for (const TapeBlock& b : content.blocks) program.blocks.push_back(b.load);
      program.entry = content.entry;
      if (!program.entry) program.comments.push_back("no transfer address");
      break;
    case ContentKind::Level1Dump:
      if (content.blocks.empty()) {
        program.comments.push_back("no memory bytes");
        break;
      }
      program.blocks.push_back(content.blocks.front().load);
      // A dump's start is only where code is followed from; the ROM in it is
      // code the machine starts at reset.
      program.entry = kLevel1BasicStart;
      // The dump starts at kLevel1BasicStart and goes on at 0000h after FFFFh. Just when it is
      // longer than the stretch up to FFFFh does it hold the byte at 0000h, so the reset entry is
      // added under that condition.
      if (program.blocks.front().bytes.size() > kMemorySize - kLevel1BasicStart)
        program.moreEntries.push_back(0x0000);
      break;
    default: break;
  }
  return program;
}

// Lays the blocks into memory in tape order, so a later block overwrites an earlier one where they
// overlap. The result runs from the lowest to the highest loaded address, with 00h in the gaps.
std::vector<std::uint8_t> MemoryImage(const FileContent& content, std::uint16_t* lowest) {
  std::vector<std::uint8_t> memory(kMemorySize, 0x00);
  std::uint32_t low = kMemorySize, high = 0;
  // A block that runs past FFFFh goes on at 0000h: two stretches.
  auto stretch = [&](std::uint32_t address, const std::uint8_t* from, std::size_t n) {
    // An empty stretch must not move low or high, or the second half of a block that does not wrap
    // would pull low down to 0.
    if (n == 0) return;
    std::copy(from, from + n, memory.begin() + address);
    low = std::min(low, address);
    high = std::max(high, address + static_cast<std::uint32_t>(n));
  };
  for (const TapeBlock& b : content.blocks) {
    const std::vector<std::uint8_t>& bytes = b.load.bytes;
    // 32 bytes at FFF0h are split into 16 there and 16 at 0000h. The image then spans the whole
    // memory, as both ends are in use.
    const std::size_t before = std::min<std::size_t>(bytes.size(), kMemorySize - b.load.address);
    stretch(b.load.address, bytes.data(), before);
    stretch(0, bytes.data() + before, bytes.size() - before);
  }
  if (lowest) *lowest = low < kMemorySize ? static_cast<std::uint16_t>(low) : 0;
  // With nothing loaded, low is still the memory size and high 0; the image is empty and lowest
  // reads 0.
  if (low >= high) return {};
  return {memory.begin() + low, memory.begin() + high};
}

}  // namespace bitloom
