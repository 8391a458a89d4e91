#pragma once
// What a room key file holds once read: a passphrase (stretched with PBKDF2 before use, with the
// room's name in the salt when the file names one) or a generated key (256 random bits, used as
// they are).

#include <string>

namespace zorvi {

struct KeyMaterial {
  enum class Form { Passphrase, Generated };
  Form form = Form::Passphrase;
  std::string secret;    // the passphrase's GBK bytes, or the generated key's 32 bytes
  std::string roomName;  // a passphrase file's second line (GBK); empty when it has none
};

}  // namespace zorvi
