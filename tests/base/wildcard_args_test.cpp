/*
 * Fills a scratch folder with five small files, then compares what ExpandWildcardArguments makes
 * of each argument list with the list expected. Matches replace their pattern in place, so the
 * arguments around it keep their order.
 */
#include "base/wildcard_args.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace bitloom {
namespace {

namespace fs = std::filesystem;

TEST(WildcardArguments, APatternStandsForTheFilesItMatchesInNameOrder) {
  const fs::path dir = fs::temp_directory_path() / ("bitloom-wild-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // Creates the parent folder too; sub must exist before sub/inner.wav can be opened.
  fs::create_directories(dir / "sub");
  for (const char* name : {"side b.wav", "Side A.WAV", "notes.txt", ".hidden.wav", "sub/inner.wav"})
    std::ofstream(dir / name) << "x";
  const std::string d = dir.string() + "/";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> expanded;
  };
  // With *.wav, the capital .WAV matches, while .hidden.wav needs a pattern that itself starts
  // with a dot and sub/inner.wav stays out.
  const Case cases[] = {
      {{"cli", "scan", d + "*.wav", "--json"}, {"cli", "scan", d + "Side A.WAV", d + "side b.wav", "--json"}},
      {{"cli", d + "side ?.wav"}, {"cli", d + "Side A.WAV", d + "side b.wav"}},
      {{"cli", d + "*.cas"}, {"cli", d + "*.cas"}},              // nothing matches: kept as typed
      {{"cli", d + "notes.txt"}, {"cli", d + "notes.txt"}},      // no wildcard
      {{"cli", d + "*/inner.wav"}, {"cli", d + "*/inner.wav"}},  // only the name part is searched
      {{"*.wav", "--files=*"}, {"*.wav", "--files=*"}},          // the program and options stay
      {{"cli", d + ".*.wav"}, {"cli", d + ".hidden.wav"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandWildcardArguments(c.args), c.expanded) << c.args.back();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace bitloom
