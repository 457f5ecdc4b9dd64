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

// The files in order, each merged file right after the last of its copies
// (none where all copies are alike and sure).
std::vector<RescuedFile> MergeCopies(std::vector<RescuedFile> files);

}  // namespace bitloom
