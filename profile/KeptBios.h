#pragma once
// The BIOS name the main window reads when it is created, shown in the local profile line in place
// of the one each build reads. Its owner (the main window) keeps it for as long as any thread that
// reads it runs.

#include <mutex>
#include <string>

namespace zorvi {

class KeptBios {
 public:
  // Keeps `biosName`. Only the first call counts; later ones change nothing. Any thread.
  void keep(std::string biosName);

  // The kept name, empty before keep. Any thread.
  std::string name() const;

 private:
  mutable std::mutex mutex_;
  bool kept_ = false;
  std::string name_;
};

}  // namespace zorvi
