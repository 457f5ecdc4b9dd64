#pragma once
// SYSTEM (machine-code) tapes recorded at L2 or HI: name, load blocks with
// their checksums and data, transfer address, and whatever does not fit.

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/list_sink.h"
#include "decode/tape_file.h"

namespace bitloom {

// Reads framed for HI files, raw otherwise; clears file.ok on a "bad" verdict.
// Sets no extent of its own: the last hex dump written sets it.
void AnalyseSystemTape(TapeFile& file, ListContext& context);

// What a SYSTEM tape loads, read as the analysis reads it: every load block
// in tape order (a truncated last block with the data bytes it has), and the
// transfer address when the tape has one.
struct SystemTapeLoad {
  struct Block {
    std::uint16_t address = 0;
    std::vector<std::uint8_t> data;
  };
  std::vector<Block> blocks;
  std::optional<std::uint16_t> transfer;
};
SystemTapeLoad ReadSystemTapeLoad(const TapeFile& file);

}  // namespace bitloom
