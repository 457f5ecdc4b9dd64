// The exporters over arbitrary records, one kind per input, laid out as the
// analysis target lays its records out (so its seed corpus serves here too):
// the first byte chooses the kind, the next ones the record's speed, kind and
// flags and the save options, the rest become its raw bytes (for HI its
// de-framed bytes, with the raw stream a tape carrying them holds). Each kind
// a record can take is written into memory and read back: a BASIC file is FFh
// and the program's bytes, a load module parses back to the image's blocks
// and entry point, a binary image fits in 64K, text has one line end a list
// line; converted tapes carry the same bytes after their sync byte; proposed
// names are safe and fit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/alloc_ledger.h"
#include "content/file_content.h"
#include "decode/framing.h"
#include "decode/tape_file.h"
#include "save/cmd_output.h"
#include "save/file_export.h"
#include "save/output_sink.h"
#include "save/save_output.h"

namespace {

constexpr bitloom::TapeContent kContents[] = {
    bitloom::TapeContent::Basic, bitloom::TapeContent::System, bitloom::TapeContent::SingleD3,
    bitloom::TapeContent::Level1Dump, bitloom::TapeContent::Unknown};
constexpr std::size_t kControlBytes = 4;
// The kinds that write one output per file, in table order, chosen by the first byte.
const std::vector<bitloom::SaveKind>& PerFileKinds() {
  static const std::vector<bitloom::SaveKind> kinds = [] {
    std::vector<bitloom::SaveKind> k;
    for (const bitloom::ExportKind& row : bitloom::ExportKinds()) {
      if (row.perFile) k.push_back(row.kind);
    }
    return k;
  }();
  return kinds;
}

#define Require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Word(const Bytes& b, std::size_t at) {
  return b[at] | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}

void CheckCmd(const Bytes& cmd, const bitloom::FileContent& content) {
  const std::string& name = content.name;
  std::size_t at = 0;
  if (!name.empty()) {
    Require(cmd.size() >= 2 && cmd[0] == bitloom::kCmdNameRecord && cmd[1] == name.size());
    Require(std::memcmp(cmd.data() + 2, name.data(), name.size()) == 0);
    at = 2 + name.size();
  }
  for (const bitloom::TapeBlock& tapeBlock : content.blocks) {
    const std::vector<std::uint8_t>& bytes = tapeBlock.load.bytes;
    const std::uint32_t address = tapeBlock.load.address;
    for (std::size_t done = 0; done < bytes.size();) {
      Require(at + 4 <= cmd.size() && cmd[at] == bitloom::kCmdLoadRecord);
      const std::size_t n = (cmd[at + 1] < 3 ? cmd[at + 1] + 256u : cmd[at + 1]) - 2u;
      Require(n >= 1 && n <= bitloom::kCmdMaxLoadBytes && at + 4 + n <= cmd.size());
      Require(Word(cmd, at + 2) == ((address + done) & 0xFFFF));
      Require(std::memcmp(cmd.data() + at + 4, bytes.data() + done, n) == 0);
      at += 4 + n;
      done += n;
    }
  }
  if (content.entry) {
    Require(at + 4 == cmd.size() && cmd[at] == bitloom::kCmdTransferRecord && cmd[at + 1] == 2);
    Require(Word(cmd, at + 2) == *content.entry);
  } else {
    Require(at == cmd.size());
  }
}

void CheckText(const Bytes& text, std::size_t lines, bool trs80Text) {
  const std::uint8_t end = trs80Text ? '\r' : '\n';
  std::size_t ends = 0;
  for (std::uint8_t b : text) ends += b == end;
  // No list line holds a line end of its own.
  Require(ends == lines);
  Require(text.empty() || text.back() == end);
}

void CheckNames(const bitloom::TapeFile& file, bitloom::SaveOptions options) {
  for (const bitloom::ExportKind& row : bitloom::ExportKinds()) {
    const bitloom::SaveKind kind = row.kind;
    for (bitloom::NameSource source : {bitloom::NameSource::AsSetHere, bitloom::NameSource::FromWav}) {
      options.kind = kind;
      options.name = source;
      const std::string name = bitloom::ProposeSaveName(file, options);
      Require(name.size() <= bitloom::kMaxPathLength);
      for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        Require(b >= 0x20 && b != 0x7F && c != '/' && c != '\\');
      }
      const std::string ext = bitloom::KindExtension(kind);
      Require(name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0);
    }
  }
}

void CheckConversion(const bitloom::TapeFile& file) {
  const std::span<const std::uint8_t> payload = bitloom::ReadContent(file).payload;
  for (bitloom::TapeSpeed target : {bitloom::TapeSpeed::L1, bitloom::TapeSpeed::L2, bitloom::TapeSpeed::HI}) {
    if (bitloom::SpeedRefusal(file, target)) continue;
    const Bytes raw = bitloom::RawAtSpeed(file, target);
    if (target == file.speed) {
      Require(raw.size() == file.rawLength());
    } else if (target == bitloom::TapeSpeed::HI) {
      Require(raw.size() == 257 + (payload.size() * 9 + 7) / 8);
      Require(raw[256] == 0x7F);
    } else {
      Require(raw.size() == 257 + payload.size() && raw[256] == 0xA5);
      Require(payload.empty() || std::memcmp(raw.data() + 257, payload.data(), payload.size()) == 0);
    }
  }
}

// The most each kind is given. The producers behind the text kinds have the
// analysis target of their own, so a few KiB reach every way the exporters
// take their lines; only the analysis of a memory dump takes a whole 64 KiB
// image, and the assembler source (a line for every instruction or few data
// bytes) takes less still. The binary kinds cost little per byte.
std::size_t MostFor(bitloom::SaveKind kind, bitloom::TapeContent content) {
  if (kind == bitloom::SaveKind::Analysis && content == bitloom::TapeContent::Level1Dump) return 0x10000 + 64;
  if (kind == bitloom::SaveKind::Asm) return 1024;
  if (bitloom::IsTextKind(kind)) return 4096;
  return 16384;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  bitloom::Ledger().SetReporter([] { std::abort(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kControlBytes) return 0;
  const bitloom::SaveKind kind = PerFileKinds()[data[0] % PerFileKinds().size()];
  const bitloom::TapeContent content = kContents[data[2] % 5];
  const std::size_t length = size - kControlBytes;
  if (length > MostFor(kind, content)) return 0;
  const std::size_t held = bitloom::Ledger().Count();
  {
    bitloom::TapeFile file;
    file.speed = static_cast<bitloom::TapeSpeed>(data[1] % 3);
    file.contentType = content;
    file.partialLastByte = data[3] & 1;
    file.ok = (data[3] >> 1) & 1;
    const std::uint8_t* rest = data + kControlBytes;
    if (file.speed == bitloom::TapeSpeed::HI) {
      // The bytes as framing leaves them, and the stream a tape carrying them holds.
      Require(file.framed.AssignCopy(rest, length));
      const Bytes raw = bitloom::HighSpeedRaw({rest, length});
      Require(file.raw.AssignCopy(raw.data(), raw.size()));
    } else {
      Require(file.raw.AssignCopy(rest, length));
    }
    // A name from the bytes too, so that unsafe characters reach the naming.
    file.SetName(std::string(reinterpret_cast<const char*>(rest), std::min<std::size_t>(length, 12)));

    bitloom::SaveOptions options;
    options.trs80Text = (data[3] >> 2) & 1;
    options.typeExtensions = (data[3] >> 3) & 1;
    options.verbose = (data[3] >> 4) & 1;
    options.timing = (data[3] >> 5) & 1;
    if (!bitloom::KindRefusal(file, kind)) {
      options.kind = kind;
      const std::uint8_t ok = file.ok;
      bitloom::MemorySink sink;
      bitloom::WriteExport(file, options, sink);
      Require(!sink.failed());
      const Bytes& out = sink.bytes();
      switch (kind) {
        case bitloom::SaveKind::BasBinary: {
          const std::span<const std::uint8_t> program = bitloom::ReadContent(file).program;
          Require(out.size() == 1 + program.size() && out[0] == 0xFF);
          Require(program.empty() || std::memcmp(out.data() + 1, program.data(), program.size()) == 0);
          break;
        }
        case bitloom::SaveKind::Cmd: CheckCmd(out, bitloom::ReadContent(file)); break;
        case bitloom::SaveKind::Bin: Require(out.size() <= std::max<std::size_t>(0x10000, length)); break;
        default: {
          file.ok = ok;
          CheckText(out, bitloom::ExportLines(file, options).size(), options.trs80Text);
          break;
        }
      }
      file.ok = ok;
    }
    CheckConversion(file);
    CheckNames(file, options);
  }
  Require(bitloom::Ledger().Count() == held);
  return 0;
}
