// The check's page: its base64, its escaping, that its inline style and
// script are page.css and page.js byte for byte with a hash for each in its
// policy, and what it says of each piece.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "kit/commands/commands.h"
#include "kit/render/base64.h"
#include "kit/render/page.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

TEST(PageBase64, OfEachLengthWithItsPadding) {
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\xfd", "//79"},
      {std::string("\0\0", 2), "AAA="},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::Base64(c.bytes), c.text) << c.bytes;
}

// Bytes in runs of any length give the digits of the whole, whichever runs
// split the groups of three.
TEST(PageBase64, InRunsAsOfTheWhole) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 131 % 256);
  const std::vector<std::vector<std::size_t>> splits = {
      {}, {1}, {2}, {1, 1, 1, 1}, {54, 1, 2, 4}, {100000}, {49151, 49153}, {3, 5, 7, 11}};
  for (const auto& runs : splits) {
    std::string text;
    kit::Base64Stream stream([&](std::string_view digits) { text += digits; });
    std::size_t at = 0;
    for (std::size_t run : runs) {
      stream.Add(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, run);
      at += run;
    }
    stream.Add(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, bytes.size() - at);
    stream.Finish();
    EXPECT_EQ(text, kit::Base64(bytes)) << runs.size() << " runs";
  }
  // And a length that leaves one or two bytes over.
  for (const std::string tail : {"a", "ab"}) {
    std::string text;
    kit::Base64Stream stream([&](std::string_view digits) { text += digits; });
    stream.Add(reinterpret_cast<const std::uint8_t*>(tail.data()), tail.size());
    stream.Finish();
    EXPECT_EQ(text, kit::Base64(tail));
  }
}

TEST(PageText, Escaping) {
  EXPECT_EQ(kit::EscapeHtml("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
  const struct {
    std::string text, json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"</script><!--", "\"\\u003c/script\\u003e\\u003c!--\""},
      {"a&b", "\"a\\u0026b\""},
      {"quote \" and \\", "\"quote \\\" and \\\\\""},
      {"line\nend\t\x01", "\"line\\u000aend\\u0009\\u0001\""},
      {"\xE2\x80\xA8 \xE2\x80\xA9 \xE2\x80\xA6", "\"\\u2028 \\u2029 \xE2\x80\xA6\""},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::JsonString(c.text), c.json) << c.text;
}

TEST(PageText, PageOrPictureByTheName) {
  for (const char* page : {"m.html", "m.htm", "M.HTML", "dir.x/m.HtM", ".html"}) {
    EXPECT_TRUE(kit::IsPagePath(page)) << page;
  }
  for (const char* picture : {"m.bmp", "m.html.bmp", "m.xhtml5", "mhtml", "m.htmx", "m.ht", ""}) {
    EXPECT_FALSE(kit::IsPagePath(picture)) << picture;
  }
}

// The text between the first `open` and the next `close` after it.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const std::size_t start = text.find(open);
  if (start == std::string::npos) return "";
  const std::size_t from = start + open.size();
  const std::size_t end = text.find(close, from);
  return end == std::string::npos ? "" : text.substr(from, end - from);
}

struct PageRun {
  int code = -1;
  std::string dir, out, page;  // the template's folder, check's output, the page
};

PageRun CheckToPage(const Bytes& file, const std::string& name = "t.bmp") {
  TempDir dir;
  WriteFile(dir / name, file);
  std::ostringstream out;
  PageRun run;
  run.dir = dir.path();
  run.code = kit::Check(dir / name, {dir / "map.html", true}, out, out);
  run.out = out.str();
  const Bytes page = ReadFile(dir / "map.html");
  run.page.assign(page.begin(), page.end());
  return run;
}

Bytes Grey(int width, int height) {
  return Bmp24(width, height, [](int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7};
  });
}

// The states of the pieces in the page's data, in table order.
std::vector<int> States(const std::string& page) {
  std::vector<int> states;
  const std::regex state("\"state\":([0-9])");
  const std::string data =
      Between(page, "<script type=\"application/json\" id=\"data\">", "</script>");
  for (auto it = std::sregex_iterator(data.begin(), data.end(), state);
       it != std::sregex_iterator(); ++it) {
    states.push_back(std::stoi((*it)[1]));
  }
  return states;
}

// What the page needs from nowhere else, and what its policy allows. Whether
// each hash is that of its block the browser tells (tests/browser/), which
// refuses a block whose hash the policy does not name.
TEST(CheckPage, SelfContainedAndItsPolicyNamesItsBlocks) {
  const PageRun run = CheckToPage(Grey(kTemplateWidth, kTemplateHeight));
  ASSERT_EQ(run.code, 0) << run.out;
  const std::string& page = run.page;
  const std::string policy =
      Between(page, "http-equiv=\"Content-Security-Policy\" content=\"", "\"");
  const std::string style = Between(page, "<style>", "</style>");
  const std::string script = Between(page, "<script>", "</script>");
  // The files' own bytes, whatever the checkout's line ends.
  const Bytes style_file = ReadFile(std::string(DRAVEX_SOURCE_DIR) + "/kit/render/page.css");
  const Bytes script_file = ReadFile(std::string(DRAVEX_SOURCE_DIR) + "/kit/render/page.js");
  ASSERT_FALSE(style_file.empty());
  ASSERT_FALSE(script_file.empty());
  EXPECT_EQ(style, std::string(style_file.begin(), style_file.end()));
  EXPECT_EQ(script, std::string(script_file.begin(), script_file.end()));
  // A base64 SHA-256 is 43 digits and one "=".
  EXPECT_TRUE(std::regex_match(policy, std::regex("default-src 'none'; img-src data:; "
                                                  "style-src 'sha256-[A-Za-z0-9+/]{43}='; "
                                                  "script-src 'sha256-[A-Za-z0-9+/]{43}='")))
      << policy;
  EXPECT_NE(page.find("<link rel=\"icon\" href=\"data:,\">"), std::string::npos);
  // Nothing the policy would block, nothing fetched.
  EXPECT_FALSE(std::regex_search(page, std::regex(" on[a-z]+=|style=\"|src=\"http|href=\"http")));
  EXPECT_EQ(States(page), std::vector<int>(SkinLayout.size(), 0));
  // Each piece by its full name, the subfolder's with a backslash.
  EXPECT_NE(
      page.find(
          "{\"name\":\"btn_back.bmp\",\"file\":\"btn_back.bmp\",\"folder\":\"\","
          "\"x\":282,\"y\":779,\"width\":42,\"height\":20,\"state\":0,\"paint\":0,\"notes\":[]}"),
      std::string::npos);
  EXPECT_NE(page.find("{\"name\":\"basic_interface\\\\txtbox_btn_c.bmp\",\"file\":"
                      "\"txtbox_btn_c.bmp\",\"folder\":\"basic_interface\",\"x\":387,\"y\":630"),
            std::string::npos);
}

// The picture is the template as loaded, saved as a 24-bit BMP, never the
// file's own bytes.
TEST(CheckPage, EmbedsThePictureAsTheCutSeesIt) {
  // Cut short: the missing pixels are black in the picture, whatever the
  // file's bytes.
  Bytes file = Grey(30, 40);
  file.resize(file.size() - 100);
  TempDir dir;
  WriteFile(dir / "t.bmp", file);
  TBitmap loaded;
  loaded.LoadFromFile(dir / "t.bmp");
  loaded.SetPixelFormat(TPixelFormat::pf24bit);
  const std::vector<std::uint8_t> bytes = loaded.SaveToBytes();
  const std::string want = kit::Base64(std::string(bytes.begin(), bytes.end()));
  const PageRun run = CheckToPage(file);
  EXPECT_EQ(Between(run.page, "src=\"data:image/bmp;base64,", "\""), want);
  EXPECT_NE(want, kit::Base64(std::string(file.begin(), file.end())));
  EXPECT_EQ(bytes.size(), 54u + 40u * ((30 * 3 + 3) / 4 * 4));
}

// The report at the top is check's own, escaped; the template's name is
// escaped in the title too, and nothing from outside ends a block early.
TEST(CheckPage, ReportEscaped) {
  const PageRun run = CheckToPage(Grey(20, 20), "<b>&'x'.bmp");
  // The folder itself holds nothing to escape, so that it stands as it is.
  ASSERT_EQ(run.dir.find_first_of("<>&\"'"), std::string::npos) << run.dir;
  const std::string name = run.dir + "/&lt;b&gt;&amp;&#39;x&#39;.bmp";
  EXPECT_EQ(Between(run.page, "<pre id=\"report\">", "</pre>"),
            "template: " + name +
                "\n"
                "kind: 24-bit\n"
                "size: 20 x 20 pixels\n"
                "pieces: 198 of 198 reach past the template&#39;s edge; it needs 667 x 1089 "
                "pixels\n"
                "dravex would stop at entry 1, btn_back.bmp, after writing 0 pieces: "
                "EInvalidGraphicOperation: Scan line index out of range\n");
  EXPECT_EQ(run.page.find("<b>"), std::string::npos);
  EXPECT_EQ(Between(run.page, "<title>", "</title>"), "dravex-kit check: " + name);
}

// Each command's legend, in the page's data and at its top: check's four
// states, pack's two; and the states' colours, the picture's, in the data
// for the script to give the style. Check's marks for pieces still to paint
// and its filter for them; pack looks at no paint, and has neither.
TEST(PageText, LegendAndColoursOfEachCommand) {
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  picture.SetWidth(2);
  picture.SetHeight(2);
  const struct {
    kit::Legend legend;
    std::string data, top, paints, marks;
  } cases[] = {
      {kit::kCheckLegend, R"("legend":["no problem","warning","dravex stops here","not reached"])",
       "<ul id=\"legend\">\n<li><span class=\"clean\"></span>no problem</li>\n"
       "<li><span class=\"warned\"></span>warning</li>\n"
       "<li><span class=\"stop\"></span>dravex stops here</li>\n"
       "<li><span class=\"unreached\"></span>not reached</li>\n</ul>",
       R"("paints":["","partly painted","not painted"])",
       "</ul>\n<ul id=\"marks\">\n<li><span class=\"unpainted\"></span>not painted</li>\n"
       "<li><span class=\"partly\"></span>partly painted</li>\n</ul>\n</header>"},
      {kit::kPackLegend, R"("legend":["no problem","problem","",""])",
       "<ul id=\"legend\">\n<li><span class=\"clean\"></span>no problem</li>\n"
       "<li><span class=\"warned\"></span>problem</li>\n</ul>",
       R"("paints":["","",""])", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    kit::PageContent content;
    content.legend = c.legend;
    const std::string page = kit::RenderPage(picture, content);
    EXPECT_NE(page.find(c.data + R"(,"colours":[[0,200,0],[255,200,0],[255,0,0],[128,128,128]],)" +
                        c.paints),
              std::string::npos);
    EXPECT_NE(page.find(c.top), std::string::npos);
    if (c.marks.empty()) {
      EXPECT_EQ(page.find("id=\"marks\""), std::string::npos);
      EXPECT_EQ(page.find("id=\"to-paint\""), std::string::npos);
    } else {
      EXPECT_NE(page.find(c.marks), std::string::npos);
      EXPECT_NE(page.find("<input id=\"to-paint\" type=\"checkbox\">"), std::string::npos);
    }
  }
}

// Warned pieces carry their warnings; the stop is red, and every piece after
// it is not reached, inside the template or not.
TEST(CheckPage, StatesAndNotes) {
  // 1070 rows, the top one and part of the next cut off: the missing rows
  // touch collection_bg and skillcollection, and the cut stops at
  // dialog_bg, entry 120.
  Bytes file = Grey(kTemplateWidth, 1070);
  file.resize(file.size() - (kTemplateWidth * 3 + 3) / 4 * 4 - 10);
  const PageRun run = CheckToPage(file);
  ASSERT_EQ(run.code, 1) << run.out;
  std::vector<int> want(SkinLayout.size(), 0);
  want[117] = 1;
  want[119] = 2;
  for (std::size_t i = 120; i < want.size(); ++i) want[i] = 3;
  want[172] = 3;  // skillcollection: warned, but after the stop
  EXPECT_EQ(States(run.page), want);
  // The warning itself is the note of both pieces it touches.
  const std::string warning =
      "\"warning: the file ends inside its pixel data: template rows 0 to 1 are missing (row 1 "
      "from column 664 on)";
  std::size_t notes = 0;
  for (std::size_t at = run.page.find(warning); at != std::string::npos;
       at = run.page.find(warning, at + 1)) {
    ++notes;
  }
  EXPECT_EQ(notes, 2u) << run.out;
}

}  // namespace
}  // namespace dravex::test
