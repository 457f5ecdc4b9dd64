#pragma once
// bitloom-cli at the tape deck: `record` (a take written to disk and decoded
// while it is recorded), `devices` (the sound devices) and `play` (chosen
// files played into a real machine's cassette input).

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cli/cli_session.h"

namespace bitloom {

class DeckCommands {
 public:
  // Adds the three commands to the tool.
  explicit DeckCommands(CLI::App& app);
  std::vector<CLI::App*> commands() const { return {record_, devices_, play_}; }
  bool parsed() const { return record_->parsed() || devices_->parsed() || play_->parsed(); }
  // Runs the command that was parsed; its exit status.
  int Run(Io io);

 private:
  CLI::App* record_;
  CLI::App* devices_;
  CLI::App* play_;
  std::string out_;
  std::string device_;
  std::uint32_t rate_ = 44100;
  std::optional<double> seconds_;
  bool json_ = false;
  std::string in_;
  std::string files_ = "all";
  std::string speed_;
  double volume_ = 0;
  bool invert_ = false;
};

}  // namespace bitloom
