#pragma once
// List lines and messages are Windows-1252 bytes; terminals want UTF-8.

#include <string>
#include <string_view>

namespace bitloom {

std::string Cp1252ToUtf8(std::string_view text);

}  // namespace bitloom
