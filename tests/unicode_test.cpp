// The conversions at the Windows boundary and the console decisions: pure
// functions, tested here on every system.
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/console_policy.h"
#include "platform/unicode.h"

namespace dravex {
namespace {

struct Both {
  const char* name;
  std::u16string utf16;
  std::string utf8;
};

const Both kRoundTrips[] = {
    {"Ascii", u"skin 1\\t.bmp", "skin 1\\t.bmp"},
    {"Latin1", u"skin \u00e9 \u00fc", "skin \xC3\xA9 \xC3\xBC"},
    {"Korean", u"\uc2a4\ud0a8", "\xEC\x8A\xA4\xED\x82\xA8"},
    {"Thai", u"\u0e2a\u0e01\u0e34\u0e19", "\xE0\xB8\xAA\xE0\xB8\x81\xE0\xB8\xB4\xE0\xB8\x99"},
    {"OutsideTheBasicPlane", u"\U0001F3A8", "\xF0\x9F\x8E\xA8"},
    {"LastCodes", u"\u07ff\u0800\uffff\U0010FFFF",
     "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
    {"Empty", u"", ""},
};

TEST(Unicode, ConvertsBothWays) {
  for (const Both& c : kRoundTrips) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), std::optional<std::string>(c.utf8));
    EXPECT_EQ(Utf8ToUtf16(c.utf8), std::optional<std::u16string>(c.utf16));
  }
}

TEST(Unicode, RefusesWhatIsNotWellFormed) {
  // No name is ever changed on the way: text that does not convert exactly
  // does not convert at all.
  for (const std::u16string& bad :
       {std::u16string(u"a") + char16_t(0xD800), std::u16string(1, char16_t(0xDC00)) + u"b",
        std::u16string{char16_t(0xD800), char16_t(0xD800)}}) {
    EXPECT_EQ(Utf16ToUtf8(bad), std::nullopt);
  }
  for (const char* bad : {"\x80", "a\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                          "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xFF", "\xC3\x28"}) {
    EXPECT_EQ(Utf8ToUtf16(bad), std::nullopt) << bad;
  }
}

TEST(ConsolePolicy, WideTextAndHoldingTheWindow) {
  struct Case {
    const char* name;
    ConsoleState state;
    bool wide, holds;
  };
  const Case cases[] = {
      {"DoubleClickedFromExplorer", {true, 1}, true, true},
      {"FromACommandPrompt", {true, 2}, true, false},
      {"FromAScriptInAPrompt", {true, 3}, true, false},
      {"OutputRedirectedAlone", {false, 1}, false, false},
      {"OutputRedirectedFromAPrompt", {false, 2}, false, false},
      {"NoConsoleAtAll", {false, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WritesWideToConsole(c.state), c.wide);
    EXPECT_EQ(HoldsConsoleOpen(c.state), c.holds);
  }
}

// Redirected text is in the code page its readers use: cmd's type, more and
// findstr read the console's output code page; without a console there is
// only the ANSI one.
TEST(ConsolePolicy, CodePageOfRedirectedText) {
  struct Case {
    const char* name;
    ConsoleState state;
    std::uint32_t code_page;
  };
  const Case cases[] = {
      {"BrazilianPromptRedirected", {false, 2, 850, 1252}, 850},
      {"AmericanPromptRedirected", {false, 2, 437, 1252}, 437},
      {"KoreanPromptRedirected", {false, 2, 949, 949}, 949},
      {"AfterChcp65001", {false, 2, kUtf8CodePage, 1252}, kUtf8CodePage},
      {"ConsoleOfItsOwnRedirected", {false, 1, 850, 1252}, 850},
      // A console window takes UTF-16; bytes that reach it still follow it.
      {"ConsoleWindow", {true, 2, 850, 1252}, 850},
      {"NoConsoleAtAll", {false, 0, 0, 1252}, 1252},
      {"NoConsoleKorean", {false, 0, 0, 949}, 949},
      // Attached, but the console cannot be asked (Wine's console that never
      // came up): as if there were none.
      {"ConsoleThatCannotBeAsked", {false, 1, 0, 1252}, 1252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RedirectedCodePage(c.state), c.code_page);
  }
}

}  // namespace
}  // namespace dravex
