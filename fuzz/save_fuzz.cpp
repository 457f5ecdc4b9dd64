// The save path from arbitrary records: a list of up to eight files with any
// speed, selection, name and bytes goes out as CAS bytes and as a clean WAV
// into memory, by the writers a save runs, at the files' own speeds or
// converted. The CAS is exactly each selected file's tape at that speed; the
// WAV is as long as CleanWavSize says, with header fields that agree with it,
// and holds only the three levels the writer plays. The proposed output name
// always fits the file dialog's buffer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/alloc_ledger.h"
#include "decode/tape_file.h"
#include "save/cas_output.h"
#include "save/clean_wav.h"
#include "save/file_export.h"
#include "save/output_sink.h"
#include "save/save_output.h"

namespace {

constexpr std::size_t kMaxFiles = 8;
constexpr std::size_t kRecordHeader = 4;  // flags, name length, 16-bit raw length

// A broken invariant names its line and aborts, which the fuzzer reports.
#define Require(condition) \
  ((condition) ? (void)0   \
               : (std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition), std::abort()))

std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Each record: flags (speed, selected, ok, content), name length, raw length,
// then the name and the raw bytes, each cut to what is left of the input.
void BuildList(const std::uint8_t* data, std::size_t size, bitloom::TapeFileList& files) {
  constexpr bitloom::TapeContent kContents[] = {
      bitloom::TapeContent::Basic, bitloom::TapeContent::System, bitloom::TapeContent::SingleD3,
      bitloom::TapeContent::Level1Dump, bitloom::TapeContent::Unknown};
  std::size_t at = 0;
  for (std::size_t n = 0; n < kMaxFiles && size - at >= kRecordHeader; ++n) {
    const std::uint8_t flags = data[at];
    std::size_t nameLength = data[at + 1];
    if (flags & 0x80) nameLength *= 2;  // names past 255 characters are cut by SetName
    std::size_t rawLength = Get16(data + at + 2);
    at += kRecordHeader;
    nameLength = std::min(nameLength, size - at);
    const std::string name(reinterpret_cast<const char*>(data + at), nameLength);
    at += nameLength;
    rawLength = std::min(rawLength, size - at);
    bitloom::TapeFile* f = files.AppendNew();
    Require(f != nullptr);
    f->speed = static_cast<bitloom::TapeSpeed>((flags & 3) % 3);
    f->selected = (flags >> 2) & 1;
    f->ok = (flags >> 3) & 1;
    f->contentType = kContents[((flags >> 4) & 7) % 5];
    f->SetName(name);
    Require(f->name.size() <= bitloom::kMaxTapeFileName);
    Require(f->raw.AssignCopy(data + at, rawLength));
    at += rawLength;
  }
}

void CheckCas(bitloom::ExportFiles files, bitloom::SaveOptions options) {
  options.kind = bitloom::SaveKind::Cas;
  bitloom::MemorySink sink;
  Require(bitloom::WriteExport(files, options, sink));
  Require(!sink.failed());
  const std::vector<std::uint8_t>& out = sink.bytes();
  Require(out.size() == bitloom::CasSize(files, options));
  std::size_t at = 0;
  for (const bitloom::TapeFile* f : files) {
    const bool converted = options.speed && !bitloom::KeepsOwnSpeed(*f, *options.speed);
    const std::vector<std::uint8_t> tape =
        converted ? bitloom::RawAtSpeed(*f, *options.speed)
                  : std::vector<std::uint8_t>(f->raw.data(), f->raw.data() + f->rawLength());
    const bitloom::TapeSpeed speed = converted ? *options.speed : f->speed;
    // The file's tape, after the zeros that bring a short leader to the ROM's.
    const std::uint64_t part =
        bitloom::CasFileSize(tape.data(), static_cast<std::uint32_t>(tape.size()), speed);
    Require(part >= tape.size() && part <= out.size() - at);
    const std::size_t added = static_cast<std::size_t>(part - tape.size());
    Require(added == 0 || speed != bitloom::TapeSpeed::HI);
    for (std::size_t i = 0; i < added; ++i) Require(out[at + i] == 0x00);
    at += added;
    Require(tape.empty() || std::memcmp(out.data() + at, tape.data(), tape.size()) == 0);
    at += tape.size();
  }
  Require(at == out.size());
}

// A clean WAV is megabytes for a few kilobytes of input: its memory is kept
// from run to run instead of being taken fresh from the system each time.
class ReusedSink final : public bitloom::OutputSink {
 public:
  ReusedSink() { bytes_.clear(); }
  void Write(const void* data, std::size_t n) override {
    const std::size_t at = bytes_.size();
    if (bytes_.capacity() < at + n) bytes_.reserve(std::max(2 * bytes_.capacity(), at + n));
    bytes_.resize(at + n);
    std::memcpy(bytes_.data() + at, data, n);
  }
  void WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    if (offset > bytes_.size() || n > bytes_.size() - offset) {
      failed_ = true;
      return;
    }
    std::memcpy(bytes_.data() + offset, data, n);
  }
  bool failed() const override { return failed_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  static inline std::vector<std::uint8_t> bytes_;
  bool failed_ = false;
};

// Hundreds of samples per tape byte: the check's own branches are left out of
// the coverage, or they would cost more than the writer they check.
__attribute__((no_sanitize("coverage"))) bool OnlyPlayedLevels(const std::uint8_t* samples, std::size_t n) {
  bool only = true;
  for (std::size_t i = 0; i < n; ++i) only &= samples[i] == 0x00 || samples[i] == 0x80 || samples[i] == 0xFF;
  return only;
}

void CheckCleanWav(bitloom::ExportFiles files, bitloom::SaveOptions options) {
  options.kind = bitloom::SaveKind::Wav;
  const std::uint64_t expected = bitloom::CleanWavSize(files, options);
  Require(expected <= bitloom::kMaxCleanWavBytes);
  Require(!bitloom::CleanWavLimit(files, options));
  ReusedSink sink;
  Require(bitloom::WriteExport(files, options, sink));
  Require(!sink.failed());

  const std::vector<std::uint8_t>& out = sink.bytes();
  Require(out.size() == expected);
  const std::uint8_t* h = out.data();
  Require(std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVEfmt ", 8) == 0);
  Require(Get32(h + 4) == out.size() - 8);
  Require(Get32(h + 16) == 18 && Get16(h + 20) == 1 && Get16(h + 22) == 1);
  Require(Get32(h + 24) == bitloom::kCleanWavRate && Get32(h + 28) == bitloom::kCleanWavRate);
  Require(Get16(h + 32) == 1 && Get16(h + 34) == 8);
  Require(std::memcmp(h + 38, "data", 4) == 0);
  Require(Get32(h + 42) == out.size() - bitloom::kCleanWavHeaderBytes);
  Require(OnlyPlayedLevels(out.data() + bitloom::kCleanWavHeaderBytes,
                           out.size() - bitloom::kCleanWavHeaderBytes));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  bitloom::Ledger().SetReporter([] { std::abort(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t held = bitloom::Ledger().Count();
  {
    // Pauses stay short so that a run costs little; their length is plain
    // arithmetic. A speed is asked for only where the selected files can take
    // it, as the save setup and the command line allow.
    bitloom::SaveOptions options;
    options.pauseSeconds = data[0] % 3;
    constexpr std::optional<bitloom::TapeSpeed> kSpeeds[] = {std::nullopt, bitloom::TapeSpeed::L1,
                                                             bitloom::TapeSpeed::L2, bitloom::TapeSpeed::HI};
    const std::optional<bitloom::TapeSpeed> speed = kSpeeds[(data[0] >> 2) % 4];
    bitloom::TapeFileList files;
    BuildList(data + 1, size - 1, files);
    const std::vector<bitloom::TapeFile*> selected = bitloom::SelectedFiles(files);
    const std::vector<const bitloom::TapeFile*> chosen(selected.begin(), selected.end());
    if (speed && !bitloom::ChosenSpeedRefusal(chosen, *speed)) options.speed = speed;
    CheckCas(selected, options);
    CheckCleanWav(selected, options);
    for (const bitloom::TapeFile* f = files.head(); f; f = f->next.get()) {
      for (bitloom::SaveKind kind : {bitloom::SaveKind::Cas, bitloom::SaveKind::Wav}) {
        const std::string proposed = bitloom::ProposeSaveName(*f, kind);
        Require(proposed.size() <= bitloom::kMaxPathLength);
        Require(proposed.size() >= 4);
        Require(proposed.compare(proposed.size() - 4, 4, kind == bitloom::SaveKind::Cas ? ".cas" : ".wav") ==
                0);
      }
    }
    // Sizes for pauses the fuzzer cannot afford to write still must not wrap.
    bitloom::SaveOptions longPause = options;
    longPause.pauseSeconds = 0xFFFFFFFFu;
    Require(bitloom::CleanWavSize(selected, longPause) >= bitloom::CleanWavSize(selected, options));
  }
  Require(bitloom::Ledger().Count() == held);
  return 0;
}
