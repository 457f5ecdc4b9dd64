#include "save/load_image.h"

#include <algorithm>
#include <cstdio>

#include "analysis/disassembly_view.h"
#include "analysis/system_tape.h"
#include "decode/tape_format.h"
#include "disasm/disassembly.h"

namespace bitloom {
namespace {

constexpr std::uint8_t kBlockMarker = 0x3C;
constexpr std::uint8_t kTransferMarker = 0x78;
constexpr std::size_t kBasicHeaderBytes = 4;    // D3h D3h D3h and the name byte
constexpr std::size_t kLevel1AddressBytes = 4;  // start and end address
// A line's next pointer lies at most this far past the line's own address:
// four bytes of pointer and number, up to 255 text bytes and the terminator.
constexpr std::uint32_t kMaxLineSpan = 261;

bool IsPrintable(std::uint8_t c) { return c >= 0x20 && c <= 0x7E; }
bool IsMarker(std::uint8_t c) { return c == kBlockMarker || c == kTransferMarker; }
std::uint32_t Word(const std::uint8_t* at) { return at[0] | (static_cast<std::uint32_t>(at[1]) << 8); }

std::span<const std::uint8_t> Raw(const TapeFile& f) { return {f.raw.data(), f.raw.size()}; }

// Level I: the 00h leader, then the next A5h (stray bytes before it skipped).
std::size_t Level1AfterSync(std::span<const std::uint8_t> d) {
  std::size_t p = 0;
  while (p < d.size() && d[p] == kPulseLeaderByte) ++p;
  while (p < d.size() && d[p] != kPulseSync) ++p;
  return p < d.size() ? p + 1 : d.size();
}

// Level II: the 00h leader, then whatever byte stands in the sync byte's place.
std::size_t Level2AfterSync(std::span<const std::uint8_t> d) {
  if (d.empty() || d[0] != kPulseLeaderByte) return 0;
  std::size_t p = 0;
  while (p < d.size() && d[p] == kPulseLeaderByte) ++p;
  return p < d.size() ? p + 1 : d.size();
}

bool IsLevel2Basic(const TapeFile& f) {
  return f.contentType == TapeContent::Basic && f.speed != TapeSpeed::L1;
}
bool IsSystemTape(const TapeFile& f) {
  return f.contentType == TapeContent::System && f.speed != TapeSpeed::L1;
}

void AddBlock(LoadImage& image, std::uint32_t address, const std::uint8_t* data, std::size_t n) {
  address &= 0xFFFF;
  while (n > 0) {
    const std::size_t take = std::min<std::size_t>(n, 0x10000 - address);
    LoadBlock block;
    block.address = static_cast<std::uint16_t>(address);
    block.data.assign(data, data + take);
    image.blocks.push_back(std::move(block));
    data += take;
    n -= take;
    address = 0;
  }
}

std::string Trimmed(std::string s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

}  // namespace

std::span<const std::uint8_t> BytesAfterSync(const TapeFile& file) {
  if (file.speed == TapeSpeed::HI) return {file.framed.data(), file.framed.size()};
  const std::span<const std::uint8_t> d = Raw(file);
  return d.subspan(file.speed == TapeSpeed::L1 ? Level1AfterSync(d) : Level2AfterSync(d));
}

std::span<const std::uint8_t> Level2ProgramBytes(const TapeFile& file) {
  if (!IsLevel2Basic(file)) return {};
  const std::span<const std::uint8_t> after = BytesAfterSync(file);
  if (after.size() <= kBasicHeaderBytes) return {};
  const std::span<const std::uint8_t> d = after.subspan(kBasicHeaderBytes);
  if (d.size() < 2) return d;

  // The program's address is not on the tape: the first line ends at its
  // terminator, just before where its next pointer points.
  std::size_t k = std::min<std::size_t>(4, d.size());
  while (k < d.size() && d[k] != 0x00) ++k;
  const std::uint32_t start = (Word(d.data()) - (k + 1)) & 0xFFFF;

  std::size_t at = 0;
  while (at + 2 <= d.size()) {
    const std::uint32_t next = Word(&d[at]);
    if (next == 0) return d.first(at + 2);
    const std::uint32_t address = (start + at) & 0xFFFF;
    if (next <= address + 5 || next > address + kMaxLineSpan) break;
    const std::size_t following = at + (next - address);
    if (following > d.size() || d[following - 1] != 0x00) break;
    at = following;
  }
  return d;  // not walkable to its end marker: all of it, nothing lost
}

std::span<const std::uint8_t> Level1ProgramBytes(const TapeFile& file) {
  if (file.contentType != TapeContent::Basic || file.speed != TapeSpeed::L1) return {};
  const std::span<const std::uint8_t> d = Raw(file);
  const std::size_t program = Level1AfterSync(d) + kLevel1AddressBytes;
  if (program >= d.size()) return {};
  return d.subspan(program, d.size() - program - 1);
}

std::optional<LoadImage> ReadLoadImage(const TapeFile& file) {
  LoadImage image;
  if (IsSystemTape(file)) {
    // Read as the analysis reads it: the transfer record is the tape's own.
    const SystemTapeLoad load = ReadSystemTapeLoad(file);
    for (const SystemTapeLoad::Block& b : load.blocks)
      AddBlock(image, b.address, b.data.data(), b.data.size());
    image.entry = load.transfer;
    return image;
  }
  const bool level1Code = file.contentType == TapeContent::System && file.speed == TapeSpeed::L1;
  if (!level1Code && file.contentType != TapeContent::Level1Dump) return std::nullopt;
  // What the Disassembly tab shows; a dump's start there is only where code
  // is followed from, not a transfer address.
  const disasm::Program program = LoadedProgram(file);
  for (const disasm::LoadBlock& b : program.blocks)
    AddBlock(image, b.address, b.bytes.data(), b.bytes.size());
  if (level1Code) image.entry = program.entry;
  return image;
}

std::vector<std::uint8_t> MemoryImage(const LoadImage& image, std::uint16_t* lowest) {
  std::vector<std::uint8_t> memory(0x10000, 0x00);
  std::uint32_t low = 0x10000, high = 0;
  for (const LoadBlock& b : image.blocks) {
    if (b.data.empty()) continue;
    std::copy(b.data.begin(), b.data.end(), memory.begin() + b.address);
    low = std::min<std::uint32_t>(low, b.address);
    high = std::max<std::uint32_t>(high, b.address + static_cast<std::uint32_t>(b.data.size()));
  }
  if (lowest) *lowest = low < 0x10000 ? static_cast<std::uint16_t>(low) : 0;
  if (low >= high) return {};
  return {memory.begin() + low, memory.begin() + high};
}

std::string TapeOwnName(const TapeFile& file) {
  const std::span<const std::uint8_t> d = BytesAfterSync(file);
  if (IsLevel2Basic(file)) {
    if (d.size() < kBasicHeaderBytes || !IsPrintable(d[3])) return {};
    return Trimmed(std::string(1, static_cast<char>(d[3])));
  }
  if (IsSystemTape(file)) {
    std::string name;
    for (std::size_t p = 1;
         p < d.size() && !IsMarker(d[p]) && IsPrintable(d[p]) && name.size() < kMaxTapeFileName; ++p)
      name.push_back(static_cast<char>(d[p]));
    return Trimmed(std::move(name));
  }
  return {};
}

namespace {

// The lines of a Level II program, by its chain of next pointers up to the
// end marker or the first pointer that leads nowhere.
std::uint32_t Level2LineCount(std::span<const std::uint8_t> d) {
  std::uint32_t lines = 0;
  std::size_t at = 0;
  while (at + 4 <= d.size()) {
    const std::uint32_t next = Word(&d[at]);
    if (next == 0) break;
    ++lines;
    std::size_t end = at + 4;
    while (end < d.size() && d[end] != 0x00) ++end;
    at = end + 1;
  }
  return lines;
}

// A Level I line ends at its carriage return; the last may lack one.
std::uint32_t Level1LineCount(std::span<const std::uint8_t> d) {
  if (d.empty()) return 0;
  const auto returns = static_cast<std::uint32_t>(std::count(d.begin(), d.end(), std::uint8_t{0x0D}));
  return d.back() == 0x0D ? returns : returns + 1;
}

}  // namespace

TapeSummary SummariseTape(const TapeFile& file) {
  TapeSummary summary;
  summary.tapeName = TapeOwnName(file);
  if (file.contentType == TapeContent::Basic) {
    summary.lines = file.speed == TapeSpeed::L1 ? Level1LineCount(Level1ProgramBytes(file))
                                                : Level2LineCount(Level2ProgramBytes(file));
  } else if (file.contentType == TapeContent::System) {
    if (const std::optional<LoadImage> image = ReadLoadImage(file)) summary.entry = image->entry;
  }
  return summary;
}

std::string TapeSummaryText(const TapeSummary& summary) {
  std::string text;
  if (!summary.tapeName.empty()) text = "'" + summary.tapeName + "'";
  auto piece = [&text](const std::string& more) { text += (text.empty() ? "" : " ") + more; };
  if (summary.entry) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04Xh", static_cast<unsigned>(*summary.entry));
    piece(std::string("entry ") + hex);
  }
  if (summary.lines) piece(std::to_string(*summary.lines) + (*summary.lines == 1 ? " line" : " lines"));
  return text;
}

}  // namespace bitloom
