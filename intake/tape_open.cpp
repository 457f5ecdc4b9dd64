/*
 * Turns a file of any accepted kind into a recording and the list of tape files that point into
 * it. LoadAnyTape reads the start of the file and picks the path from it: WAV and unknown content
 * go to the caller's loader, the rest through ReadTapeImages to OpenTapeImages. That renders the
 * images into an in-memory WAV, reads it back as the recording, and lets PlaceFile work out each
 * byte's position by arithmetic, not by decoding. The positions are right only while PlaceFile
 * counts margin and bit cells exactly as CleanWavWriter writes them.
 */
#include "intake/tape_open.h"

#include "decode/framing.h"
#include "decode/tape_format.h"
#include "save/clean_wav.h"
#include "save/output_sink.h"
#include "save/save_output.h"
#include "wav/byte_source.h"
#include "wav/wav_reader.h"

namespace bitloom {
namespace {

// What the decoders report for the writer's signal: pulses read on their
// falling side, high-speed cycles between falling crossings, a tenth of 127.
constexpr std::uint8_t kPulsePolarity = 0;
constexpr std::uint8_t kHiPolarity = 1;
constexpr std::int16_t kHiLevel = 12;
// The rendering is held twice while it is read: a limit well inside memory.
constexpr std::uint64_t kMaxRenderedBytes = 512u << 20;

// Starts with a line break because it is appended to the message the recording's loader has
// already written.
constexpr const char* kNotAnyTape =
    "\nNor is it a .cas tape, a /CMD load module, a tokenised BASIC file (FFh and the program)"
    " or a BASIC text (numbered lines).";

UserMessage What(std::string_view path, std::string_view text) {
  return {std::string(path) + "\n" + std::string(text), kTitleWhat, MessageIcon::Exclamation};
}

// Fills a record's positions from where its first sample lies in the clean
// recording, as the writer lays it out: quiet, then a cell per bit.
bool PlaceFile(TapeFile& f, std::uint32_t first) {
  const std::size_t n = f.raw.size();
  if (!f.bytePositions.Allocate(n)) return false;
  const std::uint32_t zero = CleanWavBitSamples(f.speed, false), one = CleanWavBitSamples(f.speed, true);
  std::uint32_t at = first + kCleanWavMarginSamples;
  for (std::size_t i = 0; i < n; ++i) {
    f.bytePositions[i] = at + 1;
    // The mask runs from 80h down to 01h and ends the loop when it is shifted out. A byte A5h
    // (1010 0101) moves the position on by four one-cells and four zero-cells.
    for (unsigned bit = 0x80; bit; bit >>= 1) at += f.raw[i] & bit ? one : zero;
  }
  f.bytePositions.set_size(n);
  const bool high = f.speed == TapeSpeed::HI;
  const std::uint8_t lead = high ? kHiLeaderByte : kPulseLeaderByte;
  // Stops at the first byte that is not leader, which is taken as the sync byte; data begins one
  // byte later. With three leader bytes, sync is 3 and dataPos is the position of byte 4. If
  // nothing follows the sync byte, dataPos falls back to the end.
  std::size_t sync = 0;
  while (sync < n && f.raw[sync] == lead) ++sync;
  f.scanStart = first;
  f.headerPos = f.bytePositions[0];
  f.endPos = at;
  f.dataPos = sync + 1 < n ? f.bytePositions[sync + 1] : at;
  f.polarity = high ? kHiPolarity : kPulsePolarity;
  f.hiLevel = high ? kHiLevel : 0;
  return true;
}

// Enough of a file's start to tell its kind.
constexpr std::size_t kHeadBytes = 64;

struct FileStart {
  std::vector<std::uint8_t> bytes;
  bool whole = false;  // the file is small enough to be a tape image, and read whole
};

FileStart ReadFileStart(const std::string& path) {
  FileStart out;
  FileSource file;
  if (!file.Open(path)) return out;
  // A file of exactly 1 MiB still counts as whole. Only larger ones are cut to 64 bytes, so the
  // buffer never asks for more than the file holds.
  out.whole = file.Size() <= kMaxTapeImageBytes;
  out.bytes.resize(out.whole ? static_cast<std::size_t>(file.Size()) : kHeadBytes);
  // A short read drops everything, so half a file is never taken for a tape image.
  if (file.Read(out.bytes.data(), out.bytes.size()) != out.bytes.size()) out = {};
  return out;
}

}  // namespace

InputKind DetectFileKind(const std::string& path) { return DetectInputKind(ReadFileStart(path).bytes); }

bool OpenTapeImages(const std::vector<TapeImage>& images, std::string_view path, Recording& rec,
                    TapeFileList& files) {
  files.Clear();
  rec.Release();
  bool mixed = false;
  // Speeds L2, L2, HI give mixed. With no images the loop body never runs, so front() is not
  // called on an empty list.
  for (const TapeImage& image : images) mixed |= image.speed != images.front().speed;
  const std::uint32_t pause = ProposedPause(mixed);

  MemorySink sink;
  CleanWavWriter writer(sink);
  writer.BeginWav();
  std::vector<std::uint32_t> starts;
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (i && pause) writer.AddPause(pause);
    // Taken after the pause and before the file is added, so it marks the file's own first sample,
    // not the gap before it.
    starts.push_back(static_cast<std::uint32_t>(writer.wavOutPos()));
    writer.AddTapeFile(images[i].raw.data(), static_cast<std::uint32_t>(images[i].raw.size()),
                       images[i].speed);
  }
  writer.FinishWav();
  if (writer.failed() || sink.failed()) return false;
  MemorySource source(sink.bytes());
  if (ReadWav(source, path, rec)) return false;

  int number = 1;
  for (std::size_t i = 0; i < images.size(); ++i, ++number) {
    TapeFile* f = files.AppendNew();
    if (!f || !f->raw.AssignCopy(images[i].raw.data(), images[i].raw.size())) break;
    f->speed = images[i].speed;
    if (!PlaceFile(*f, starts[i])) break;
    FrameAndClassify(*f);
    f->SetName(std::string(kDefaultNamePrefix) + std::to_string(number));
  }
  if (files.size() != images.size()) {
    files.Clear();
    rec.Release();
    return false;
  }
  return true;
}

AnyTapeLoad LoadAnyTape(const std::string& path, Recording& rec, TapeFileList& files,
                        const IntakeOptions& options, const RecordingLoader& loadRecording) {
  AnyTapeLoad out;
  files.Clear();
  rec.Release();
  const FileStart start = ReadFileStart(path);
  const std::vector<std::uint8_t>& bytes = start.bytes;
  out.kind = DetectInputKind(bytes);
  if (out.kind == InputKind::Wav || out.kind == InputKind::Unknown) {
    // The recording's loader has the last word, and its own messages.
    out.load = loadRecording(path, rec, files);
    // An empty or unreadable file keeps the loader's message as it is, since its content was never
    // judged.
    if (out.kind == InputKind::Unknown && !bytes.empty() && out.load.readFailure)
      out.load.readFailure->text += kNotAnyTape;
    return out;
  }
  if (!start.whole) {
    out.load.readFailure = What(path, std::string("Looks like ") + InputKindLabel(out.kind) +
                                          ", but is larger than 1 MiB, more than any tape holds");
    return out;
  }
  const Intake intake = ReadTapeImages(bytes, path, options);
  if (intake.failure) {
    out.load.readFailure = What(path, *intake.failure);
    return out;
  }
  // Counts one byte per sample and a pause for each tape, the last included, before anything is
  // rendered.
  std::uint64_t rendered = kCleanWavHeaderBytes;
  for (const TapeImage& image : intake.tapes)
    rendered += CleanWavSamples(image.raw.data(), static_cast<std::uint32_t>(image.raw.size()), image.speed) +
                kMixedSpeedPause * std::uint64_t{kCleanWavRate};
  if (rendered > kMaxRenderedBytes) {
    out.load.readFailure = What(path, "Is too long a tape to show: its clean recording would pass 512 MiB");
    return out;
  }
  if (!OpenTapeImages(intake.tapes, path, rec, files)) {
    out.load.readFailure = UserMessage{"Not enough memory to show " + path, kTitleSorry, MessageIcon::Stop};
    return out;
  }
  for (const std::string& note : intake.notes) out.notes.push_back(What(path, note));
  out.load.found = !files.empty();
  return out;
}

}  // namespace bitloom
