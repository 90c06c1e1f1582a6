// The differential fuzz target: each input is read by our PNG reader and by
// libspng (tests/fuzz/png_differential.h), and a finding (pixels that
// differ, or a refusal that no named class explains) is printed and made a
// crash, so that libFuzzer keeps the input. As in the PNG reader's own
// target (load_fuzzer.cpp), an input whose last byte is even has its CRCs
// put right first, so that fuzzing reaches what the chunks hold.
//
// Built with DRAVEX_FUZZ_REPLAY it gets a main of its own that runs the
// target once on every file named; with --list first, it prints each
// file's verdict instead, of the bytes as the target takes them (CRCs put
// right where the last byte is even), and exits 1 when any is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "bitmap/png_reader.h"
#include "tests/fuzz/png_chunks.h"
#include "tests/fuzz/png_differential.h"

namespace {

constexpr std::uint64_t kFuzzMaxPixelBytes = DRAVEX_FUZZ_MAX_PIXEL_BYTES;

dravex::fuzz::Comparison CompareInput(const std::uint8_t* data, std::size_t size) {
  dravex::fuzz::Bytes righted;
  dravex::fuzz::ByteSpan png(data, size);
  if (size > 0 && data[size - 1] % 2 == 0 && dravex::BeginsAsPng(data, size)) {
    righted.assign(data, data + size);
    dravex::fuzz::RightEveryCrc(righted);
    png = righted;
  }
  return dravex::fuzz::Compare(png, kFuzzMaxPixelBytes);
}

void Print(const char* name, const dravex::fuzz::Comparison& c) {
  std::printf("%s: %s", name, dravex::fuzz::VerdictName(c.verdict));
  if (c.verdict != dravex::fuzz::Verdict::kAgree && c.verdict != dravex::fuzz::Verdict::kNotPng) {
    std::printf(" (%s; %s)", c.ours.accepted ? "dravex accepts" : c.ours.why.c_str(),
                c.spng.accepted ? "libspng accepts" : c.spng.why.c_str());
  }
  std::printf("\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const dravex::fuzz::Comparison c = CompareInput(data, size);
  if (dravex::fuzz::IsFinding(c.verdict)) {
    Print("input", c);
    std::fflush(stdout);
    __builtin_trap();
  }
  return 0;
}

#ifdef DRAVEX_FUZZ_REPLAY
#include <cstring>

#include "tests/fuzz/replay_input.h"

int main(int argc, char** argv) {
  const bool list = argc > 1 && std::strcmp(argv[1], "--list") == 0;
  int findings = 0;
  for (int i = list ? 2 : 1; i < argc; ++i) {
    const auto bytes = dravex::fuzz::ReplayInput(argv[i]);
    if (!bytes) return 2;
    if (!list) {
      LLVMFuzzerTestOneInput(bytes->data(), bytes->size());
      continue;
    }
    const dravex::fuzz::Comparison c = CompareInput(bytes->data(), bytes->size());
    Print(argv[i], c);
    if (dravex::fuzz::IsFinding(c.verdict)) ++findings;
  }
  if (!list) std::printf("replayed %d inputs\n", argc - 1);
  return findings > 0 ? 1 : 0;
}
#endif
