#pragma once
// A failure as the user will see it: the front end turns it into a message box
// (the window) or a line on stderr (the command-line tool).

#include <string>

namespace bitloom {

enum class MessageIcon { Stop, Exclamation, Information };

struct UserMessage {
  std::string text;   // "\n" marks a line break
  std::string title;  // "Bitloom WHAT?", "Bitloom HOW?", "Bitloom SORRY?", "Bitloom WHAT!"
  MessageIcon icon = MessageIcon::Stop;
};

}  // namespace bitloom
