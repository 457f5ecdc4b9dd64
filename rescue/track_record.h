#pragma once
// From what a rescue decoder read to a tape file record: splitting files
// recorded back to back, repairs the file's own checks can prove, and the
// record with its uncertain bytes.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/ledger_array.h"
#include "decode/tape_file.h"
#include "rescue/soft_bits.h"

namespace bitloom {

struct RescuedFile {
  SoftTrack track;
  std::uint32_t scanStart = 0;
  // The bytes after the sync byte (HI: without the framing bits), the largest
  // doubt of each byte's bits, and whether a check that holds vouches for it.
  std::vector<std::uint8_t> payload;
  std::vector<std::uint8_t> doubt;
  std::vector<std::uint8_t> proven;
  // For a merged file: the list numbers (from 1) of its copies.
  std::vector<std::uint32_t> mergedFrom;
};

// A track holding a second leader and sync byte is cut there, each part its
// own track; the first part ends where its structure ends, if it says.
std::vector<SoftTrack> SplitBackToBack(SoftTrack track);

// When the track's structure ends, every check up to there holds and more
// than a few bytes follow, the track is cut at that end and the position
// where the rest begins is returned (the scan goes on from there: a file of
// another speed may follow without a pause).
std::optional<std::uint32_t> CutAtProvenEnd(SoftTrack& track);

// Sets the payload, repairs doubtful bits where exactly one choice makes a
// failing checksum hold (and framing bits, which are known to be 0), and notes
// which bytes the checks vouch for.
void RepairAndCheck(RescuedFile& r);

// High speed: the number of bits lost in each dropout is only estimated; it
// is corrected so that the framing bits after the gap fall on zeros.
void RealignAfterDropouts(SoftTrack& track);

// The payload's bytes and doubts from the track's bits.
void ComputePayload(RescuedFile& r);

// Bits for a payload (a merged file), with each byte's doubt and position.
std::vector<SoftBit> BitsForPayload(TapeSpeed speed, const std::vector<std::uint8_t>& payload,
                                    const std::vector<std::uint8_t>& doubt,
                                    const std::vector<std::uint32_t>& positions);

// Fills a record as the exact decoder would (raw, positions, each byte's
// position, speed, polarity), plus the uncertain bytes, the decoder tag and
// the proof. False when raw or the byte positions cannot be allocated.
bool FillRecord(const RescuedFile& r, std::uint32_t sampleCount, TapeFile& file);

// The same in steps, the first of which holds no ledger block and so may run
// on any thread: the record's fields (in `fields`, its raw and positions left
// empty) with the raw bytes and their positions as the record keeps them.
struct RecordDraft {
  TapeFile fields;
  std::vector<std::uint8_t> raw;
  std::vector<std::uint32_t> positions;
};
RecordDraft DraftRecord(const RescuedFile& r, std::uint32_t sampleCount);
// The raw bytes and positions in ledger blocks; false when they cannot be allocated.
bool AllocateRecord(const RecordDraft& draft, LedgerBytes& raw, LedgerArray<std::uint32_t>& positions);
// Moves the draft's fields and the allocated blocks into a listed record.
void PlaceRecord(RecordDraft& draft, LedgerBytes raw, LedgerArray<std::uint32_t> positions, TapeFile& file);

// The raw bytes of the record FillRecord makes.
std::vector<std::uint8_t> RawOf(const SoftTrack& t);
// Where each of those rawSize bytes starts: a data byte where its first bit
// does; the sync byte and the leader's bytes a byte's length apart back from
// the first, never before the leader's start. FillRecord keeps them in order
// within the record's own positions.
std::vector<std::uint32_t> BytePositionsOf(const SoftTrack& t, std::size_t rawSize);

}  // namespace bitloom
