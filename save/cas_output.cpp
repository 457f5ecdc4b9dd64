/*
 * Appends the raw bytes of the selected files one after another; CasSize applies the same filter,
 * so it gives the length WriteCas writes.
 */
#include "save/cas_output.h"

namespace bitloom {

void WriteCas(const TapeFileList& files, OutputSink& out) {
  for (const TapeFile* f = files.head(); f; f = f->next.get()) {
    if (f->selected) out.Write(f->raw.data(), f->rawLength());
  }
}

std::uint64_t CasSize(const TapeFileList& files) {
  std::uint64_t size = 0;
  for (const TapeFile* f = files.head(); f; f = f->next.get()) {
    if (f->selected) size += f->rawLength();
  }
  return size;
}

}  // namespace bitloom
