/*
 * Screens an address, then hands it to a launcher or just records it, depending on the mode. The
 * constructor fills in a launcher when the caller gave none, so Open calls it without checking.
 * Refusals and failed launches return early, so lastOpened_ and opened_ hold only accepted
 * addresses.
 */
#include "engine/platform/url_opener.h"

#include <SDL.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"

#if defined(__EMSCRIPTEN__)
// In a page: a new tab, cut off from this page (no window.opener). A blocked pop-up opens no window,
// which counts as a failure.
EM_JS(int, OpenInNewTab, (const char* url), {
  const w = window.open(UTF8ToString(url), '_blank');
  if (!w) return 1;
  try {
    w.opener = null;
  } catch (e) {
  }
  return 0;
});
#endif

namespace eng {
namespace {
constexpr const char* kTag = "url";

std::string Lower(std::string s) {
  // Taking unsigned char matters: tolower is undefined for negative values, which bytes above 0x7f
  // can be where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}
}  // namespace

UrlOpener::UrlOpener(UrlOpenerDesc desc) : desc_(std::move(desc)) {
#if defined(__EMSCRIPTEN__)
  if (!desc_.launch) desc_.launch = [](const std::string& url) { return OpenInNewTab(url.c_str()); };
#endif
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
    // The scheme is not checked here, so a store address is recorded too, though SystemBrowser
    // mode would turn it down.
    LogInfo(kTag, "recorded '" + url + "' (nothing is opened in this mode)");
  }
  lastOpened_ = url;
  opened_.push_back(url);
  return true;
}

}  // namespace eng
