/*
 * Lists the disassembly of the program a file loads, tracking the longest line on the way so that
 * the horizontal extent, set after the last line, fits it.
 */
#include "analysis/disassembly_view.h"

#include <algorithm>

#include "content/file_content.h"
#include "disasm/assembly_source.h"

namespace bitloom {

void ListDisassembly(const TapeFile& file, ListContext& context) {
  const disasm::Disassembly disassembly = disasm::Disassemble(LoadedProgram(file));
  std::size_t widest = 0;
  for (const std::string& line : disasm::ListingLines(disassembly, {})) {
    widest = std::max(widest, line.size());
    context.list.AddLine(line);
  }
  context.list.SetHorizontalExtent(context.listCharWidth * static_cast<std::uint32_t>(widest) + 4);
}

}  // namespace bitloom
