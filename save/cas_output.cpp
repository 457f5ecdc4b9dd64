#include "save/cas_output.h"

#include "save/file_export.h"

namespace bitloom {

bool WriteCas(ExportFiles files, const SaveOptions& options, OutputSink& out) {
  for (const TapeFile* f : files) {
    const TapeAtSpeed tape = AtSpeed(*f, options.speed);
    if (!tape.bytes.empty()) out.Write(tape.bytes.data(), tape.bytes.size());
  }
  return true;
}

std::uint64_t CasSize(std::span<const TapeFile* const> files, const SaveOptions& options) {
  std::uint64_t size = 0;
  for (const TapeFile* f : files) size += AtSpeed(*f, options.speed).bytes.size();
  return size;
}

}  // namespace bitloom
