#pragma once
// What `scan` prints for one file, as a line and as a JSON object; `record`
// prints the same for each file as it is found.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "decode/tape_file.h"

namespace bitloom {

struct ScanFileOutput {
  nlohmann::ordered_json json;
  std::string line;  // without its line end
};

// Gives the file its verdict first, as the window's first showing of it
// does (which may revise `ok`). rescue: the fields only the rescue decoder has.
ScanFileOutput ScanFile(TapeFile& f, std::uint32_t sampleRate, bool rescue);

}  // namespace bitloom
