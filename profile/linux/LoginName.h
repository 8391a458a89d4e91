#pragma once
// The name of the account the agent runs as. Any thread.

#include <string>
#include <string_view>

namespace zorvi {

// A UTF-8 account name as the profile holds it: converted to GBK, then the 50-byte buffer rule of
// LoginName.h on the GBK bytes (a name of 50 bytes or more, or an empty one, gives empty text).
std::string loginNameFromUtf8(std::string_view utf8Name);

// The effective user's name from the user database, else $USER, else $LOGNAME (an account without
// an entry, as in some containers), through loginNameFromUtf8.
std::string readLoginName();

}  // namespace zorvi
