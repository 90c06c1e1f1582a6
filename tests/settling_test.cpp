// The watch's rule of when a save is over and may be cut, fed made-up
// polls: what each poll sees of the file at its time, what the watch must
// do then, and for a load what the load found.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/commands/settling.h"

namespace dravex::kit {
namespace {

using Step = Settling::Step;

// What the polls see: nothing, or a file of a write time, size and identity.
const FileLook kMissing{};
const FileLook kFirst{true, 1000, 2178486, {7, 11}};
const FileLook kSavedInPlace{true, 2000, 2178486, {7, 11}};
const FileLook kHalfWritten{true, 3000, 1089000, {7, 11}};
const FileLook kWrittenOn{true, 4000, 2178486, {7, 11}};
// Renamed over the old one within one tick of a coarse clock: the identity
// alone tells.
const FileLook kRenamedOver{true, 1000, 2178486, {7, 12}};

// One poll: its time, what it sees, the step expected; for kLoad, whether
// the file loads whole and whether it is then cut; whether the watch says
// it waits after this poll.
struct Poll {
  int ms;
  FileLook look;
  Step step;
  bool whole = true;
  bool cut = true;
  bool says_waiting = false;
};

// A quiet first file, settled and cut at 500 ms, then idle.
std::vector<Poll> Start() {
  return {{0, kFirst, Step::kWait},
          {250, kFirst, Step::kWait},
          {500, kFirst, Step::kLoad},
          {750, kFirst, Step::kIdle}};
}

std::vector<Poll> Then(std::vector<Poll> polls, const std::vector<Poll>& more) {
  polls.insert(polls.end(), more.begin(), more.end());
  return polls;
}

TEST(Settling, DecidesFromThePollsAlone) {
  struct Case {
    const char* name;
    std::vector<Poll> polls;
  };
  const Case cases[] = {
      {"a quiet file is cut once, after settling", Start()},
      {"a save in place is cut once it has settled, with no word of waiting",
       Then(Start(), {{1000, kSavedInPlace, Step::kWait},
                      {1250, kSavedInPlace, Step::kWait},
                      {1500, kSavedInPlace, Step::kLoad},
                      {1750, kSavedInPlace, Step::kIdle},
                      {2000, kSavedInPlace, Step::kIdle}})},
      {"a file renamed over the old one with its time and size is seen by its identity",
       Then(Start(), {{1000, kRenamedOver, Step::kWait},
                      {1250, kRenamedOver, Step::kWait},
                      {1500, kRenamedOver, Step::kLoad}})},
      {"a save seen changing again says once that the watch waits, and settles from there",
       Then(Start(), {{1000, kHalfWritten, Step::kWait},
                      {1250, kWrittenOn, Step::kWait, true, true, true},
                      {1500, kWrittenOn, Step::kWait},
                      {1750, kWrittenOn, Step::kLoad},
                      {2000, kWrittenOn, Step::kIdle},
                      {2250, kWrittenOn, Step::kIdle}})},
      {"deleted and made anew: the gap is a save in progress",
       Then(Start(), {{1000, kMissing, Step::kWait, true, true, true},
                      {1250, kMissing, Step::kWait},
                      {1500, kWrittenOn, Step::kWait},
                      {1750, kWrittenOn, Step::kWait},
                      {2000, kWrittenOn, Step::kLoad}})},
      {"a file whose pixel data ends early is waited for until it is written on",
       Then(Start(), {{1000, kHalfWritten, Step::kWait},
                      {1250, kHalfWritten, Step::kWait},
                      {1500, kHalfWritten, Step::kLoad, false, false, true},
                      {1750, kHalfWritten, Step::kWait},
                      {3250, kHalfWritten, Step::kWait},
                      {3300, kWrittenOn, Step::kWait},
                      {3550, kWrittenOn, Step::kWait},
                      {3800, kWrittenOn, Step::kLoad},
                      {4050, kWrittenOn, Step::kIdle}})},
      {"one whose pixel data ends early and stays so is cut two seconds after the short load",
       Then(Start(), {{1000, kHalfWritten, Step::kWait},
                      {1250, kHalfWritten, Step::kWait},
                      {1500, kHalfWritten, Step::kLoad, false, false, true},
                      {3250, kHalfWritten, Step::kWait},
                      {3500, kHalfWritten, Step::kLoad, false, true},
                      {3750, kHalfWritten, Step::kIdle}})},
      {"missing at the start: loaded at once, so that it is reported, then its arrival is a save",
       {{0, kMissing, Step::kLoad, false, true},
        {250, kMissing, Step::kIdle},
        {500, kFirst, Step::kWait},
        {750, kFirst, Step::kWait},
        {1000, kFirst, Step::kLoad},
        {1250, kFirst, Step::kIdle}}},
      {"a file that changes before the first cut is waited for as any save",
       {{0, kHalfWritten, Step::kWait},
        {250, kFirst, Step::kWait, true, true, true},
        {500, kFirst, Step::kWait},
        {750, kFirst, Step::kLoad}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settling settling;
    for (const Poll& poll : c.polls) {
      SCOPED_TRACE("poll at " + std::to_string(poll.ms) + " ms");
      const Step step = settling.Observe(poll.look, milliseconds(poll.ms));
      ASSERT_EQ(static_cast<int>(step), static_cast<int>(poll.step));
      if (step == Step::kLoad) {
        const bool cut = settling.Loaded(poll.whole);
        EXPECT_EQ(cut, poll.cut);
        if (cut) settling.Done();
      }
      EXPECT_EQ(settling.SayWaiting(), poll.says_waiting);
    }
  }
}

}  // namespace
}  // namespace dravex::kit
