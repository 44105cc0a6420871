// The one way out of the game to a web address: what each mode does with each kind of address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/url_opener.h"

namespace {

using eng::UrlOpenMode;

// Gives each address to two openers, one per mode, with a stub in place of the launch, so no
// browser starts. SystemBrowser mode hands on http and https addresses with something after the
// slashes, whatever the scheme's case; Record mode takes other schemes too, but neither mode takes
// an empty address or one with a space or line break. A refused address leaves lastOpened() empty.
TEST(UrlOpener, ABrowserGetsOnlyWebAddressesAndARecordingOpensNothing) {
  struct Case {
    const char* url;
    bool browser;   // handed to the browser in SystemBrowser mode
    bool recorded;  // accepted in Record mode
  } cases[] = {
      {"https://example.com/terms.html", true, true},
      {"HTTP://example.com/a?b=c", true, true},
      {"market://details?id=com.example.workshop", false, true},
      {"file:///etc/passwd", false, true},
      {"https://", false, true},
      {"javascript:alert(1)", false, true},
      {"", false, false},
      {"https://example.com/a b", false, false},
      {"https://example.com/\n", false, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> launched;
    eng::UrlOpener browser({.mode = UrlOpenMode::SystemBrowser, .launch = [&](const std::string& u) {
                              launched.push_back(u);
                              return 0;
                            }});
    EXPECT_EQ(browser.Open(c.url), c.browser) << c.url;
    // Open()'s answer alone would not reveal a refused address launched anyway, or one launched
    // twice.
    EXPECT_EQ(launched.size(), c.browser ? 1u : 0u) << c.url;
    EXPECT_EQ(browser.lastOpened(), c.browser ? c.url : "") << c.url;

    eng::UrlOpener recorder({.mode = UrlOpenMode::Record, .launch = [&](const std::string&) {
                               ADD_FAILURE() << "a recording opens nothing";
                               return 0;
                             }});
    EXPECT_EQ(recorder.Open(c.url), c.recorded) << c.url;
    EXPECT_EQ(recorder.lastOpened(), c.recorded ? c.url : "") << c.url;
  }
}

TEST(UrlOpener, ABrowserThatFailsLeavesNoRecord) {
  // The address itself is acceptable, so the refusal comes from the launch returning -1, where 0
  // means success.
  eng::UrlOpener browser({.mode = UrlOpenMode::SystemBrowser, .launch = [](const std::string&) { return -1; }});
  EXPECT_FALSE(browser.Open("https://example.com/"));
  EXPECT_TRUE(browser.opened().empty());
}

}  // namespace
