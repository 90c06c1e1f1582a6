// The watch's figure under Wine: dravex-kit.exe watch, cross-built, with a
// Windows program saving the template (tests/wine/writer.cpp).
#pragma once

#include <filesystem>
#include <string>

namespace dravex::bench {

// Times 20 saves in place of a copy of `tmpl` (a bottom-up 24-bit template)
// in `work` that change one piece, and 20 that change all of them, in turn,
// from the writer's close to the watch's line of its cut, and prints each
// kind's median and 90th percentile against the goal and its range; prints
// why instead when Wine or the cross-built programs are missing. False, with what went wrong on
// standard error, only when a run failed.
bool MeasureWineWatch(const std::string& tmpl, const std::filesystem::path& work);

}  // namespace dravex::bench
