#pragma once
// Opening a web address outside the game: the terms document in the browser, the game's page in the
// app store. One service per program, registered on the scene. On a desktop it hands http and https
// addresses to the system browser (in a web page: a new tab) and ignores anything else with a log line
// (a store address means nothing there); headless and under the automation driver it only records what
// it was asked to open, so tests and tools can see it and nothing pops up. Callers pass addresses from
// the deployment settings only.
#include <functional>
#include <string>
#include <vector>

namespace eng {

enum class UrlOpenMode {
  Record,         // open nothing; remember the address (headless runs, the driver, tests)
  SystemBrowser,  // http(s) to the system's browser; other schemes are logged and ignored
};

struct UrlOpenerDesc {
  UrlOpenMode mode = UrlOpenMode::Record;
  // Hands an address to the system (SystemBrowser mode); returns 0 on success. Empty: SDL_OpenURL.
  std::function<int(const std::string& url)> launch;
};

class UrlOpener {
 public:
  explicit UrlOpener(UrlOpenerDesc desc = {});

  // Asks for `url` to be opened; true when it was handed to the browser (SystemBrowser) or recorded
  // (Record). An empty address, or one with spaces or control characters, is refused with a log line.
  bool Open(const std::string& url);

  UrlOpenMode mode() const { return desc_.mode; }
  // The last address accepted by Open (recorded, or handed to the browser); empty before the first.
  const std::string& lastOpened() const { return lastOpened_; }
  // Every accepted address in order (kept for the program's life; a session opens a handful).
  const std::vector<std::string>& opened() const { return opened_; }

  // True for an address with the scheme http or https (any case) and something after "//".
  static bool IsWebAddress(const std::string& url);

 private:
  UrlOpenerDesc desc_;
  std::string lastOpened_;
  std::vector<std::string> opened_;
};

}  // namespace eng
