// The table of export kinds: one row per kind, and names that find their row.

#include "save/export_kind.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace bitloom {
namespace {

TEST(ExportKinds, EveryKindHasOneRowWhoseNamesAreItsOwn) {
  std::set<std::string> cliNames, dialogNames;
  for (std::uint32_t k = 0; k < kExportKindCount; ++k)
    EXPECT_EQ(ExportKindOf(static_cast<SaveKind>(k)).kind, static_cast<SaveKind>(k));
  for (const ExportKind& row : ExportKinds()) {
    SCOPED_TRACE(row.cliName);
    EXPECT_TRUE(cliNames.insert(row.cliName).second);
    EXPECT_TRUE(dialogNames.insert(row.dialogName).second);
    EXPECT_EQ(ExportKindNamed(row.cliName), &row);
    // A row writes either lines or bytes.
    EXPECT_NE(row.lines == nullptr, row.write == nullptr);
  }
  for (const char* unknown : {"", "CAS", "bas ", "txt"})
    EXPECT_EQ(ExportKindNamed(unknown), nullptr) << unknown;
  EXPECT_EQ(ListedKinds(
                &ExportKind::cliName, [](const ExportKind&) { return true; }, "or"),
            "cas, wav, bas, bas-ascii, cmd, asm, bin or analysis");
}

}  // namespace
}  // namespace bitloom
