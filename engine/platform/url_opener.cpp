#include "engine/platform/url_opener.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"

namespace eng {
namespace {
constexpr const char* kTag = "url";

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}
}  // namespace

UrlOpener::UrlOpener(UrlOpenerDesc desc) : desc_(std::move(desc)) {
  if (!desc_.launch) {
    desc_.launch = [](const std::string& url) {
      const int result = SDL_OpenURL(url.c_str());
      if (result != 0) LogError(kTag, std::string("SDL_OpenURL: ") + SDL_GetError());
      return result;
    };
  }
}

bool UrlOpener::IsWebAddress(const std::string& url) {
  const std::string lower = Lower(url.substr(0, 8));
  const size_t rest = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
  return rest > 0 && url.size() > rest;
}

bool UrlOpener::Open(const std::string& url) {
  if (url.empty()) {
    LogWarn(kTag, "no address to open (is it missing from the deployment settings?)");
    return false;
  }
  // An address is one token: whitespace or control characters mean it was pasted wrong.
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) {
    LogError(kTag, "refusing to open an address with spaces or control characters");
    return false;
  }
  if (desc_.mode == UrlOpenMode::SystemBrowser) {
    if (!IsWebAddress(url)) {
      LogInfo(kTag, "not opening '" + url + "': only web addresses open on this device");
      return false;
    }
    if (desc_.launch(url) != 0) {
      LogError(kTag, "the system could not open '" + url + "'");
      return false;
    }
    LogInfo(kTag, "opened '" + url + "' in the browser");
  } else {
    LogInfo(kTag, "recorded '" + url + "' (nothing is opened in this mode)");
  }
  lastOpened_ = url;
  opened_.push_back(url);
  return true;
}

}  // namespace eng
