#include "aiorecords/sheet_span.h"

#include "platform/utc_time.h"

namespace aiorecords {

std::optional<SheetSpan> SheetSpanOf(const std::optional<std::string>& since,
                                     const std::optional<std::string>& until, int64_t now_us,
                                     std::string& why) {
  const auto read = [&why](const std::string& value, const char* option, bool end_of_day) {
    std::string reason;
    const auto at =
        platform::ParseTime(value, {.local_without_zone = true, .end_of_day = end_of_day}, &reason);
    if (!at)
      why = std::string(option) + " " + value + ": " + reason + " (local time without a zone)";
    return at;
  };
  const auto day = [](int64_t moment, bool end_of_day) {
    return platform::ParseTime(platform::LocalDate(moment),
                               {.local_without_zone = true, .end_of_day = end_of_day});
  };
  const std::optional<int64_t> last = until ? read(*until, "--until", true) : day(now_us, true);
  if (!last) return std::nullopt;
  const std::optional<int64_t> first = since ? read(*since, "--since", false) : day(*last, false);
  if (!first) return std::nullopt;
  if (*first > *last) {
    why = "the span ends (" + platform::FormatLocal(*last) + ") before it starts (" +
          platform::FormatLocal(*first) + ")";
    return std::nullopt;
  }
  return SheetSpan{*first, *last};
}

}  // namespace aiorecords
