// The skin folder named in a folder file: every encoding an editor saves it
// in, and every way of writing the one line around the path.
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "kit/commands/folder_file.h"
#include "platform/system.h"

namespace dravex::kit {
namespace {

// A stand-in for the ANSI code page that shows it was asked: Latin-1, each
// byte its own code, as UTF-8 after "ansi:".
std::string Latin1(std::string_view bytes) {
  std::string text = "ansi:";
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | code >> 6);
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return text;
}

TEST(FolderFile, NamesItsFirstLineThatIsNotBlank) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> folder;
    bool nul = false;  // the text holds a U+0000
  };
  const Case cases[] = {
      {"plain line", "C:\\skins\\mine", "C:\\skins\\mine"},
      {"LF", "skins/mine\n", "skins/mine"},
      {"CR LF", "C:\\skins\\mine\r\n", "C:\\skins\\mine"},
      {"blank lines before", "\r\n  \r\n\t\r\nC:\\skins\\mine\r\nC:\\other\r\n", "C:\\skins\\mine"},
      {"blanks around", " \t C:\\My Skins\\mine \t\r\n", "C:\\My Skins\\mine"},
      {"quotes", "\"C:\\My Skins\\mine\"\r\n", "C:\\My Skins\\mine"},
      {"quotes keep blanks inside", "  \" a b \"  \n", " a b "},
      {"one pair of quotes only", "\"\"a\"\"", "\"a\""},
      {"a quote at one end stays", "\"C:\\mine", "\"C:\\mine"},
      {"empty quotes are blank", "\"\"\r\nC:\\mine", "C:\\mine"},
      {"UTF-8", "C:\\스킨 폴더\r\n", "C:\\스킨 폴더"},
      {"UTF-8 with byte-order mark", "\xEF\xBB\xBFpele ação\r\n", "pele ação"},
      {"byte-order mark then blanks", "\xEF\xBB\xBF\r\n  \"pele ação\" \r\n", "pele ação"},
      {"UTF-16LE", std::string("\xFF\xFEp\0e\0 \0\xE7\0\r\0\n\0", 14), "pe ç"},
      {"UTF-16BE", std::string("\xFE\xFF\xC2\xA4\xD0\xA8", 6), "스킨"},
      {"UTF-16 cut short", std::string("\xFF\xFEp\0e", 5), std::nullopt},
      {"UTF-16 unpaired surrogate", std::string("\xFF\xFE\x00\xD8p\0", 6), std::nullopt},
      // Not UTF-8: the whole file is the ANSI code page's text.
      {"cp1252", "pele a\xE7\xE3o\r\n", "ansi:pele ação"},
      {"cp949", "\xBD\xBA\xC5\xB2 \xC6\xFA\xB4\xF5", "ansi:½ºÅ² Æú´õ"},
      {"byte-order mark then not UTF-8", "\xEF\xBB\xBFpele a\xE7\xE3o", "ansi:pele ação"},
      {"empty", "", std::nullopt},
      {"byte-order mark alone", "\xEF\xBB\xBF", std::nullopt},
      {"UTF-16 byte-order mark alone", "\xFF\xFE", std::nullopt},
      {"blank only", " \t\r\n\r\n\n \t", std::nullopt},
      {"empty quotes only", "\"\"\r\n  \"\" \r\n", std::nullopt},
      {"a lone quote is blank", "\"\r\nC:\\mine", "C:\\mine"},
      {"lone quotes only", " \" \r\n\"", std::nullopt},
      // A U+0000 anywhere, however it came: no folder, whatever else is there.
      {"NUL in the name", std::string("C:\\mi\0ne", 8), std::nullopt, true},
      {"NUL on a later line", std::string("C:\\mine\r\n\0", 10), std::nullopt, true},
      {"UTF-16LE without its mark", std::string("C\0:\0\\\0m\0", 8), std::nullopt, true},
      {"UTF-16 NUL", std::string("\xFF\xFEm\0\0\0", 6), std::nullopt, true},
      {"NUL in the ANSI code page", std::string("a\xE7\0", 3), std::nullopt, true},
  };
  for (const Case& c : cases) {
    const FolderText read = FolderInText(c.bytes, Latin1);
    EXPECT_EQ(read.folder, c.folder) << c.name;
    EXPECT_EQ(read.holds_nul, c.nul) << c.name;
  }
}

// Elsewhere than on Windows a name is bytes: the system's own decoding of a
// file that is not UTF-8 keeps them as they are.
TEST(FolderFile, SystemDecodingOutsideWindowsKeepsTheBytes) {
  EXPECT_EQ(FromAnsiCodePage("pele a\xE7\xE3o"), "pele a\xE7\xE3o");
  EXPECT_EQ(FolderInText("\r\n pele a\xE7\xE3o\r\n").folder, "pele a\xE7\xE3o");
}

}  // namespace
}  // namespace dravex::kit
