// The tries again of a save while another program holds its file open for a
// moment, driven with made-up error codes and a pause that only notes how
// long it was asked to be.
#include <cerrno>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_calls.h"
#include "platform/patience.h"

namespace dravex {
namespace {

constexpr int kHeld = 9001;   // goes away by itself
constexpr int kFinal = 9002;  // does not

bool HeldIsTransient(int error) { return error == kHeld; }

std::vector<long long> pauses;  // in milliseconds, as asked
void NotePause(milliseconds pause) { pauses.push_back(pause.count()); }

class PatienceTest : public ::testing::Test {
 protected:
  void SetUp() override { pauses.clear(); }
};

TEST_F(PatienceTest, CallsUntilTheyWorkOrFailForGood) {
  struct Case {
    const char* what;
    std::vector<int> answers;  // of the calls in turn; the last one repeats
    int result;
    std::size_t calls;
    std::vector<long long> pauses;
  };
  const Case cases[] = {
      {"works at once", {0}, 0, 1, {}},
      {"final at once", {kFinal}, kFinal, 1, {}},
      {"held for three tries", {kHeld, kHeld, kHeld, 0}, 0, 4, {2, 4, 8}},
      {"held, then final", {kHeld, kFinal}, kFinal, 2, {2}},
      {"held for good",
       {kHeld},
       kHeld,
       15,
       {2, 4, 8, 16, 32, 64, 128, 250, 250, 250, 250, 250, 250, 246}},
      {"works at the last try",
       {kHeld, kHeld, kHeld, kHeld, kHeld, kHeld, kHeld, kHeld, kHeld, kHeld, kHeld, kHeld, kHeld,
        kHeld, 0},
       0,
       15,
       {2, 4, 8, 16, 32, 64, 128, 250, 250, 250, 250, 250, 250, 246}},
  };
  for (const Case& c : cases) {
    pauses.clear();
    Patience patience(HeldIsTransient, NotePause);
    std::size_t calls = 0;
    const int result = Patiently(patience, [&] {
      const std::size_t i = calls++;
      return c.answers[i < c.answers.size() ? i : c.answers.size() - 1];
    });
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(calls, c.calls) << c.what;
    EXPECT_EQ(pauses, c.pauses) << c.what;
  }
}

// One budget for a piece: what the creating spent is gone for the moving.
TEST_F(PatienceTest, OneBudgetForEveryCallOfAPiece) {
  Patience patience(HeldIsTransient, NotePause, milliseconds(20));
  EXPECT_TRUE(patience.Again(kHeld));
  EXPECT_TRUE(patience.Again(kHeld));
  EXPECT_FALSE(patience.Again(kFinal));  // no pause for it, and the budget stays
  EXPECT_TRUE(patience.Again(kHeld));
  EXPECT_TRUE(patience.Again(kHeld));  // cut to what is left
  EXPECT_FALSE(patience.Again(kHeld));
  EXPECT_EQ(pauses, (std::vector<long long>{2, 4, 8, 6}));
}

// Here an open file keeps no one from replacing or removing it: no error
// counts as transient, so a save that fails is never tried again.
TEST_F(PatienceTest, NoErrorIsTransientOnThisSystem) {
  for (const int error : {0, EACCES, EPERM, EBUSY, ETXTBSY, EEXIST, EAGAIN, EINTR, ENOENT}) {
    EXPECT_FALSE(file_calls::IsTransient(error)) << error;
    Patience patience;
    EXPECT_FALSE(patience.Again(error)) << error;
  }
}

}  // namespace
}  // namespace dravex
