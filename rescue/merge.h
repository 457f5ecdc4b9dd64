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

// Where a SYSTEM block's or a Level I file's sum fails and exactly one byte
// under it was lost (guessed) while every other is sure, the one value the
// sum allows, if the bits read of it agree: the byte stays marked a guess.
void RestoreLostByte(RescuedFile& r);

// Every file's lost byte restored where its sum allows (RestoreLostByte); the files in order, each merged file right after the last of its copies
// (none where all copies are alike and sure).
std::vector<RescuedFile> MergeCopies(std::vector<RescuedFile> files);

}  // namespace bitloom
