// Krita's files of the painted test picture, committed in krita/ because
// Krita writes only with an X server and brings 196 MB of packages: each is
// cut in every build as the picture itself (Krita keeps the colours of
// half-transparent and transparent pixels as painted) and, where psd-tools
// and Pillow are installed, as their reading of it. Where Krita and Xvfb are
// installed, Krita makes the three again and their merged pictures must be
// the committed ones' (not their bytes: Krita stamps dates in them).
//
// The remade files stay in the build tree (krita-remade/); after a change of
// the painted picture, copying them over krita/ makes them the fixtures.
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "tests/layered/layered_tools.h"
#include "tests/test_support.h"

namespace dravex::test {
namespace {

struct Fixture {
  const char* name;
  const char* file;       // in krita/
  const char* described;  // what the decoder says of it
};

void PrintTo(const Fixture& fixture, std::ostream* os) { *os << fixture.name; }

const Fixture kFixtures[] = {
    {"Psd", "painted.psd",
     "PSD, RGB, 8 bits, 4 channels, PackBits, layer count -1, no version info"},
    {"Kra", "painted.kra",
     "mimetype first (application/x-krita), mergedimage.png deflated, RGBA 667x1089"},
    {"Ora", "painted.ora",
     "mimetype first (image/openraster), mergedimage.png deflated, RGBA 667x1089"},
};

std::string FixturePath(const Fixture& fixture) {
  return std::string(DRAVEX_LAYERED_TEST_DIR) + "/krita/" + fixture.file;
}

class KritaFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(KritaFixture, CutAsThePicturePainted) {
  TempDir dir;
  const std::string twin = dir / "painted.bmp";
  WriteFile(twin, Bmp24(kTemplateWidth, kTemplateHeight, Colours(PaintedPicture(true))));
  ExpectCutAs(dir, GetParam().name, FixturePath(GetParam()), twin, "the picture painted");
}

TEST_P(KritaFixture, CutAsDecoded) {
  if (!DecoderMissing().empty()) GTEST_SKIP() << DecoderMissing();
  TempDir dir;
  const std::string decoded = dir / "decoded.bmp";
  ASSERT_EQ(Decode(FixturePath(GetParam()), decoded), GetParam().described);
  ExpectCutAs(dir, GetParam().name, FixturePath(GetParam()), decoded, "the decoder's reading");
}

INSTANTIATE_TEST_SUITE_P(Files, KritaFixture, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                           return std::string(info.param.name);
                         });

// Why Krita cannot export here, or empty when it can.
std::string KritaMissing() {
  if (access(DRAVEX_KRITA, X_OK) != 0) {
    return "Krita is not installed (no " DRAVEX_KRITA "; Debian package krita)";
  }
  if (access(DRAVEX_XVFB, X_OK) != 0) {
    return "Xvfb is not installed (no " DRAVEX_XVFB
           "; Debian package xvfb), and Krita exports only with an X server";
  }
  if (access(DRAVEX_PYTHON3, X_OK) != 0) {
    return "python3 is not installed (no " DRAVEX_PYTHON3 "; Debian package python3)";
  }
  return "";
}

TEST(KritaRemake, MergedPicturesAsTheFixtures) {
  const std::string missing = KritaMissing();
  if (!missing.empty()) GTEST_SKIP() << missing << ": the fixtures are not remade";
  TempDir dir;
  const std::string out = DRAVEX_KRITA_REMADE;
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  std::filesystem::create_directories(dir / "home");
  const std::string source = dir / "painted.png";
  WriteFile(source, PaintedPng(true));
  std::vector<std::string> command{DRAVEX_PYTHON3, DRAVEX_LAYERED_TEST_DIR "/krita/krita_export.py",
                                   DRAVEX_KRITA,   DRAVEX_XVFB,
                                   dir / "home",   source};
  for (const Fixture& fixture : kFixtures) command.push_back(out + "/" + fixture.file);
  const ProcessResult run = test::Run(command);
  ASSERT_EQ(run.exit_code, 0) << run.out;

  for (const Fixture& fixture : kFixtures) {
    const std::string remade = out + "/" + fixture.file;
    ExpectCutAs(dir, fixture.name, remade, FixturePath(fixture), "the committed file");
    if (!DecoderMissing().empty()) continue;
    const std::string ours = dir / "remade.bmp", theirs = dir / "fixture.bmp";
    EXPECT_EQ(Decode(remade, ours), fixture.described) << fixture.name;
    EXPECT_EQ(Decode(FixturePath(fixture), theirs), fixture.described) << fixture.name;
    EXPECT_TRUE(ReadFile(ours) == ReadFile(theirs))
        << fixture.name << ": the remade file's merged picture is not the committed one's";
  }
  if (!DecoderMissing().empty()) {
    GTEST_SKIP() << DecoderMissing() << ": the remade files were compared by their cuts alone";
  }
}

}  // namespace
}  // namespace dravex::test
