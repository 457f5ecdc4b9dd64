// A /CMD load module into a SYSTEM tape: its name, one tape block a load
// record, its transfer address as the entry.

#include <string>

#include "decode/tape_format.h"
#include "intake/intake_format.h"
#include "intake/tape_image.h"
#include "save/cas_output.h"
#include "save/cmd_output.h"

namespace bitloom {
namespace {

// Leaves out blanks and control bytes, so padding in a name record does not get into the name.
bool IsNameCharacter(std::uint8_t c) { return c > 0x20 && c < 0x7F; }

// The stem of the file name in capitals, letters and digits only.
std::string NameFromFileName(std::string_view fileName) {
  // Either kind of slash ends the folder part, so "dir\game-1.cmd" gives GAME1. The length is not
  // limited here; ReadCmd cuts the name to size.
  const std::size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  fileName = fileName.substr(0, fileName.find_first_of("./"));
  std::string name;
  for (char c : fileName) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      name.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c));
  }
  return name;
}

std::string Hex2(unsigned v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(v >> 4) & 0xF], kDigits[v & 0xF], 'h'};
}

}  // namespace

// Walks the records up to the first transfer record and ignores what follows it. Tape blocks are
// gathered apart from the name because the name comes first on the tape but its record may come
// after load records. The tape is added last, so a failure returns none.
Intake ReadCmd(std::span<const std::uint8_t> d, std::string_view fileName) {
  Intake out;
  out.kind = InputKind::Cmd;
  std::string name;
  std::vector<std::uint8_t> blocks;
  std::optional<std::uint16_t> entry;
  std::size_t loads = 0;
  std::size_t at = 0;
  while (at < d.size() && !entry) {
    const std::uint8_t type = d[at];
    if (at + 2 > d.size()) {
      out.failure = "The /CMD load module ends inside the record at byte " + std::to_string(at);
      return out;
    }
    std::size_t length = d[at + 1];
    // A load record's length counts its address; 0, 1 and 2 stand for 256 to 258.
    if (type == kCmdLoadRecord && length < 3) length += 256;
    if (at + 2 + length > d.size()) {
      out.failure = "The /CMD load module's record at byte " + std::to_string(at) + " (type " + Hex2(type) +
                    ") runs " + std::to_string(at + 2 + length - d.size()) + " bytes past its end";
      return out;
    }
    const std::uint8_t* body = d.data() + at + 2;
    if (type == kCmdLoadRecord) {
      // The length covers the two address bytes, so the data count runs from 1 (length 3) to 256
      // (length byte 2, raised to 258).
      const std::size_t count = length - 2;
      blocks.push_back(kBlockMarker);
      blocks.push_back(static_cast<std::uint8_t>(count));  // 256 wraps to 00h
      blocks.push_back(body[0]);
      blocks.push_back(body[1]);
      // The checksum covers the address and the data but not the marker or the count. Address
      // bytes 00h 50h with data C3h F0h add up to 203h, stored as 03h.
      unsigned sum = body[0] + body[1];
      for (std::size_t k = 0; k < count; ++k) sum += body[2 + k];
      blocks.insert(blocks.end(), body + 2, body + 2 + count);
      blocks.push_back(static_cast<std::uint8_t>(sum));
      ++loads;
    } else if (type == kCmdTransferRecord) {
      if (length < 2) {
        out.failure =
            "The /CMD load module's transfer record at byte " + std::to_string(at) + " holds no address";
        return out;
      }
      // Low byte first. Setting the entry also ends the loop, even when its value is 0, because
      // the optional is then filled.
      entry = static_cast<std::uint16_t>(body[0] | body[1] << 8);
    } else if (type == kCmdNameRecord && name.empty()) {
      for (std::size_t k = 0; k < length; ++k)
        if (IsNameCharacter(body[k])) name.push_back(static_cast<char>(body[k]));
    }
    // Other records (comments, patches) carry nothing a tape holds.
    at += 2 + length;
  }
  if (loads == 0) {
    out.failure = "The /CMD load module has no load record";
    return out;
  }
  if (name.empty()) name = NameFromFileName(fileName);
  if (name.empty()) name = "NONAME";
  // Cuts a long name and pads a short one: the field has a fixed width, and the first block marker
  // must come right after it.
  name.resize(kSystemNameLength, ' ');

  TapeImage image;
  image.speed = TapeSpeed::L2;
  image.raw.assign(kRomLeaderL2, kPulseLeaderByte);
  image.raw.push_back(kPulseSync);
  image.raw.push_back(kSystemHeader);
  image.raw.insert(image.raw.end(), name.begin(), name.end());
  image.raw.insert(image.raw.end(), blocks.begin(), blocks.end());
  if (entry) {
    image.raw.insert(image.raw.end(), {kTransferMarker, static_cast<std::uint8_t>(*entry),
                                       static_cast<std::uint8_t>(*entry >> 8)});
  } else {
    out.notes.push_back(
        "The /CMD load module has no transfer record: the SYSTEM tape made of it has no entry address");
  }
  out.tapes.push_back(std::move(image));
  return out;
}

}  // namespace bitloom
