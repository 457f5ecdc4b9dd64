#pragma once
// The rescue decoder never reads a tape worse than the exact decoder: every
// file the exact decoder reads with the verdict OK (as a load shows it, its
// analysis run), or whose own checks prove its bytes, is listed with the
// bytes the exact decoder read after its sync byte (up to where the file's
// structure ends), or as the rescued files it was split into. Where a rescued
// reading of the same stretch differs, the exact one is listed too; the
// rescued one goes where the exact reading's checks hold and its own do not.

#include <cstdint>
#include <vector>

#include "decode/tape_file.h"

namespace bitloom {

// The bytes after the sync byte are the same (Level I/II: after the leader's
// zero bytes and A5h; high speed: the stream after 7Fh).
bool SameAfterSync(const TapeFile& a, const TapeFile& b);

// Both lists framed and classified, in recording order; copiesOf[k] holds the
// 1-based numbers in `rescued` of the copies record k was merged from (empty
// for a record read from the tape). Moves the records into `out` (empty),
// the exact decoder's where they are needed, and names them "file N" in
// order, a merged file "file N (merged a+b)" by its copies' new numbers.
// Records that cannot be allocated are left out, as a load leaves them out.
void KeepExactReadings(TapeFileList& rescued, const std::vector<std::vector<std::uint32_t>>& copiesOf,
                       TapeFileList& exact, TapeFileList& out);

}  // namespace bitloom
