// The layout table's own invariants: what a template must hold and what a
// run writes follow from them.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "app/layout_facts.h"

namespace dravex {
namespace {

// The trailing backslash belongs to the prefix, so a name that merely begins with the same letters
// is not counted as lying in the subfolder.
constexpr const char* kPrefix = "basic_interface\\";

// With a start position of 0, rfind can only match at the very beginning, which makes this a plain
// prefix test.
bool InSubfolder(const LayoutEntry& e) { return std::string(e.Name).rfind(kPrefix, 0) == 0; }

// Whether every pixel of `inner` lies in `outer`, an equal rectangle too.
bool Holds(const LayoutEntry& outer, const LayoutEntry& inner) {
  return inner.X >= outer.X && inner.Y >= outer.Y &&
         inner.X + inner.Width <= outer.X + outer.Width &&
         inner.Y + inner.Height <= outer.Y + outer.Height;
}

// Throws on an unknown name, so a misspelt pair in the nesting list fails its test instead of
// being passed over.
const LayoutEntry& Entry(const std::string& name) {
  const auto it = std::find_if(SkinLayout.begin(), SkinLayout.end(),
                               [&](const LayoutEntry& e) { return name == e.Name; });
  if (it == SkinLayout.end()) throw std::runtime_error("no entry " + name);
  return *it;
}

TEST(SkinLayout, SkinFolderPiecesComeFirstThenTheSubfolder) {
  ASSERT_EQ(SkinLayout.size(), 198u);
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    // Indexes 0 to 73 must lack the prefix and 74 to 197 must carry it, so an entry added to
    // either group moves this boundary.
    EXPECT_EQ(InSubfolder(SkinLayout[i]), i >= 74) << SkinLayout[i].Name;
  }
  EXPECT_STREQ(SkinLayout.front().Name, "btn_back");
  EXPECT_STREQ(SkinLayout.back().Name, "basic_interface\\txtbox_btn_c");
}

TEST(SkinLayout, NamesAreWellFormedAndUniqueIgnoringCase) {
  std::set<std::string> names, file_names;
  for (const LayoutEntry& e : SkinLayout) {
    std::string name = e.Name;
    // Cut from the name before it is lowercased below, so the character check still sees and
    // rejects capitals.
    std::string file = InSubfolder(e) ? name.substr(std::string(kPrefix).size()) : name;
    EXPECT_GE(name.size(), 4u) << name;
    EXPECT_LE(name.size(), 31u) << name;
    for (char c : file) {
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << name;
    }
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_TRUE(names.insert(name).second) << "duplicate " << name;
    // No file name stands in both folders either.
    EXPECT_TRUE(file_names.insert(file).second) << "file name twice: " << file;
  }
}

TEST(SkinLayout, EveryRectangleLiesInsideTheTemplateSize) {
  std::int32_t right = 0, bottom = 0;
  for (const LayoutEntry& e : SkinLayout) {
    EXPECT_GE(e.X, 0) << e.Name;
    EXPECT_GE(e.Y, 0) << e.Name;
    EXPECT_GE(e.Width, 1) << e.Name;
    EXPECT_GE(e.Height, 1) << e.Name;
    EXPECT_LE(e.X + e.Width, kTemplateWidth) << e.Name;
    EXPECT_LE(e.Y + e.Height, kTemplateHeight) << e.Name;
    // The checks above only cap each piece; these maxima also show that some piece reaches each
    // far edge.
    right = std::max(right, e.X + e.Width);
    bottom = std::max(bottom, e.Y + e.Height);
  }
  // The template size is exactly what the pieces need.
  EXPECT_EQ(right, kTemplateWidth);
  EXPECT_EQ(bottom, kTemplateHeight);
}

TEST(SkinLayout, OnlyTheKnownPairsShareAnyPixel) {
  // Each contained piece, with the piece that holds it wholly.
  const std::set<std::pair<std::string, std::string>> nested = [] {
    std::set<std::pair<std::string, std::string>> s;
    const std::string bi = kPrefix;
    for (const char* inner :
         {"btn_status_off", "btn_items_off", "btn_skill_off", "btn_comm_off", "btn_option_off",
          "btn_equip_off", "btn_map_off", "btn_friend_off", "gze_bg", "titlebar_fix",
          "titlebar_left", "titlebar_mid", "titlebar_right"}) {
      s.insert({bi + "basewin_bg", bi + inner});
    }
    for (const char* inner : {"titlebar_left", "titlebar_mid", "titlebar_right"}) {
      s.insert({bi + "titlebar_fix", bi + inner});
    }
    s.insert({bi + "dialog_bg", bi + "dialog_btn0"});
    s.insert({bi + "dialog_bg", bi + "dialog_mid"});
    return s;
  }();
  for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
    for (std::size_t j = i + 1; j < SkinLayout.size(); ++j) {
      const LayoutEntry &a = SkinLayout[i], &b = SkinLayout[j];
      if (!Overlap(a, b)) continue;
      const std::string an = a.Name, bn = b.Name;
      if (an == "btn_resize" && bn == "basic_interface\\dialog_resize") {
        EXPECT_TRUE(Holds(a, b) && Holds(b, a)) << "the identical pair";
        continue;
      }
      const bool a_holds_b = nested.count({an, bn}) != 0 && Holds(a, b);
      const bool b_holds_a = nested.count({bn, an}) != 0 && Holds(b, a);
      EXPECT_TRUE(a_holds_b || b_holds_a) << an << " overlaps " << bn;
    }
  }
  // Every listed nesting really holds.
  for (const auto& [outer, inner] : nested) EXPECT_TRUE(Holds(Entry(outer), Entry(inner)));
}

// The one test of two rectangles that the guide's labels, the paint check
// and pack ask: a shared pixel at a corner overlaps, an edge touched from
// outside does not; the same pixels under another name are twins.
TEST(LayoutFacts, OverlapAndSameRectangleAtTheEdges) {
  struct Case {
    LayoutEntry b;  // against a = (10, 20) 5 x 4, pixels 10..14 x 20..23
    bool overlap, same;
  };
  const LayoutEntry a{"a", 10, 20, 5, 4};
  const Case cases[] = {
      {{"b", 10, 20, 5, 4}, true, true},     // the same, another name
      {{"b", 14, 23, 3, 3}, true, false},    // the corner pixel (14, 23) only
      {{"b", 15, 20, 3, 4}, false, false},   // touches the right edge from outside
      {{"b", 10, 24, 5, 2}, false, false},   // touches the bottom edge
      {{"b", 5, 20, 5, 4}, false, false},    // touches the left edge
      {{"b", 10, 16, 5, 4}, false, false},   // touches the top edge
      {{"b", 11, 21, 2, 2}, true, false},    // inside
      {{"b", 0, 0, 100, 100}, true, false},  // around
      {{"b", 10, 20, 5, 5}, true, false},    // one row more
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Overlap(a, c.b), c.overlap)
        << c.b.X << "," << c.b.Y << " " << c.b.Width << "x" << c.b.Height;
    EXPECT_EQ(Overlap(c.b, a), c.overlap) << "reversed";
    EXPECT_EQ(SameRectangle(a, c.b), c.same) << c.b.X << "," << c.b.Y;
  }
}

TEST(SkinLayout, TheEntriesWhereShortTemplatesStop) {
  // The first entry reaching below row 1063 of the template is dialog_bg
  // (entry 120); below row 1041 it is esc_04a (entry 46).
  auto first_below = [](std::int32_t rows) {
    for (std::size_t i = 0; i < SkinLayout.size(); ++i) {
      // Entries are numbered from 1, leaving 0 to mean that all pieces fit. A bottom edge equal to
      // rows still fits.
      if (SkinLayout[i].Y + SkinLayout[i].Height > rows) return i + 1;
    }
    return std::size_t{0};
  };
  EXPECT_EQ(first_below(1088), 120u);
  // Together with the next check this pins the bottom edge of entry 46 at 1063: it fits in 1063
  // rows but not in 1062.
  EXPECT_EQ(first_below(1063), 120u);
  EXPECT_EQ(first_below(1062), 46u);
  EXPECT_EQ(first_below(1041), 46u);
}

}  // namespace
}  // namespace dravex
