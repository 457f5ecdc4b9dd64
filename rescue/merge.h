#pragma once
// Copies of one file (same kind, name and length within a few bytes) merged
// into one: each SYSTEM block taken from a copy whose checksum holds, other
// bytes by the majority of three copies or, between two, from the copy that
// read them with confidence.

#include <vector>

#include "rescue/track_record.h"

namespace bitloom {

// Two payload lengths within this many bytes may be copies of one file.
inline constexpr std::size_t kCopyLengthSlack = 4;

// Where a SYSTEM block's or a Level I file's sum fails over bits a dropout
// lost (and a few read in doubt), the bits take the one setting that makes
// it hold, if there is only one (a byte's worth of lost bits in a row always
// has one): they stay marked, as the sum has no check left over them.
void RestoreLostBits(RescuedFile& r);

// Every file's lost bits restored where its sums allow (RestoreLostBits); the files in order, each merged
// file right after the last of its copies (none where all copies are alike and sure).
std::vector<RescuedFile> MergeCopies(std::vector<RescuedFile> files);

}  // namespace bitloom
