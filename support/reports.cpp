/*
 * Splits a printed two-line error report into its parts, and gives none when the text departs from
 * the expected form.
 */
#include "support/reports.h"

namespace dravex::test {

std::optional<Report> ParseReport(const std::string& out) {
  const std::string head = "Exception ", module_at = " in module ", location_at = " at ";
  const std::size_t line_end = out.find('\n');
  // The size check leaves room for CR LF behind the first line's LF, so the message length worked
  // out below cannot go negative; an empty message gives 0.
  if (out.compare(0, head.size(), head) != 0 || line_end == std::string::npos ||
      out.size() < line_end + 3 || out.compare(out.size() - 2, 2, "\r\n") != 0) {
    return std::nullopt;
  }
  const std::string first = out.substr(0, line_end);
  // The first " in module " and the last " at " are used, so a module path that itself contains "
  // at " stays whole.
  const std::size_t m = first.find(module_at), a = first.rfind(location_at);
  if (m == std::string::npos || a == std::string::npos || a < m) return std::nullopt;
  Report report;
  report.kind = first.substr(head.size(), m - head.size());
  report.module = first.substr(m + module_at.size(), a - m - module_at.size());
  report.location = first.substr(a + location_at.size());
  report.message = out.substr(line_end + 1, out.size() - 2 - line_end - 1);
  const char* const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const bool kind_ok = report.kind.size() > 1 && report.kind[0] == 'E' &&
                       report.kind.find_first_not_of(letters) == std::string::npos;
  // The first character that is not a hex digit must be the ninth, the full stop, which is cut off
  // once the checks pass.
  const bool location_ok = report.location.size() == 9 && report.location[8] == '.' &&
                           report.location.find_first_not_of("0123456789ABCDEF") == 8;
  if (!kind_ok || !location_ok) return std::nullopt;
  report.location.pop_back();
  return report;
}

}  // namespace dravex::test
