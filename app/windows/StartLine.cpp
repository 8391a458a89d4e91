#include "app/windows/StartLine.h"

#include "ZorviVersion.h"
#include "platform/Log.h"
#include "platform/win32/WideText.h"
#include "profile/win32/OsVersion.h"
#include "session/HostAddresses.h"

namespace zorvi {

void logProgramStart(const std::wstring& logPath) {
  const OsVersionFacts facts = readOsVersionFacts();
  std::string line = "Zorvi Sync " ZORVI_VERSION " started, ";
  line += sizeof(void*) == 4 ? (facts.wow64 ? "32-bit on a 64-bit Windows" : "32-bit") : "64-bit";
  line += "; Windows " + std::to_string(facts.major) + "." + std::to_string(facts.minor) + " build " +
          std::to_string(facts.buildValue & 0xFFFF);
  unsigned major = 0;
  unsigned minor = 0;
  line += " (" + describeOsVersion(true, true, false, true, major, minor) + ")";
  std::string addresses;
  for (const std::string& address : lookUpLocalIPv4Addresses()) {
    addresses += (addresses.empty() ? "" : ", ") + address;
  }
  line += "; addresses: " + (addresses.empty() ? std::string("none") : addresses);
  line += "; log: " + gbkFromWide(logPath);
  logEvent("program", line);
}

}  // namespace zorvi
