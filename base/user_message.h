#pragma once
// A failure as the user will see it: the front end turns it into a message box
// (the window) or a line on stderr (the command-line tool).

#include <string>

namespace bitloom {

enum class MessageIcon { Stop, Exclamation, Information };

// The titles of every box the program shows.
inline constexpr const char* kTitleWhat = "Bitloom WHAT?";      // the input is not what it should be
inline constexpr const char* kTitleHow = "Bitloom HOW?";        // the request cannot be carried out
inline constexpr const char* kTitleSorry = "Bitloom SORRY?";    // out of memory, or the ledger is wrong
inline constexpr const char* kTitleWhatBang = "Bitloom WHAT!";  // an output file cannot be written
inline constexpr const char* kTitlePlain = "Bitloom";           // a question, or what was done

struct UserMessage {
  std::string text;   // "\n" marks a line break
  std::string title;  // one of the titles above
  MessageIcon icon = MessageIcon::Stop;
};

}  // namespace bitloom
