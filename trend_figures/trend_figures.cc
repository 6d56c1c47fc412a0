#include "trend_figures/trend_figures.h"

#include <cstdio>

namespace trend_figures {
namespace {

namespace cr = check_report;

// The converter's figures come from the D/A sweep, the time's deviation
// from nominal from the conversion time. The noise is the sweep's where it
// has one, else the inputs' (a report of the first form), and its limit the
// sweep's own, else the expect file's.
std::optional<double> Sweep(const cr::Report& r, std::optional<double> cr::Transfer::*member) {
  return r.transfer ? (*r.transfer).*member : std::nullopt;
}
std::optional<double> Applied(const cr::Report& r, std::optional<double> cr::Acceptance::*member) {
  return r.acceptance ? (*r.acceptance).*member : std::nullopt;
}

constexpr std::array<FigureSpec, kFigureCount> kFigures = {{
    {Figure::kOffset, "offset", "codes", 2, true, false, cr::kDacTransfer,
     [](const cr::Report& r) { return Sweep(r, &cr::Transfer::offset_codes); },
     [](const cr::Report& r) { return r.limits.offset_codes; },
     [](const cr::Report& r) { return Applied(r, &cr::Acceptance::offset_codes); }},
    {Figure::kGain, "gain", "%", 3, true, false, cr::kDacTransfer,
     [](const cr::Report& r) { return Sweep(r, &cr::Transfer::gain_percent); },
     [](const cr::Report& r) { return r.limits.gain_percent; },
     [](const cr::Report& r) { return Applied(r, &cr::Acceptance::gain_percent); }},
    {Figure::kInl, "INL", "codes", 2, true, true, cr::kDacTransfer,
     [](const cr::Report& r) { return Sweep(r, &cr::Transfer::inl_codes); },
     [](const cr::Report& r) { return r.limits.inl_codes; },
     [](const cr::Report& r) { return Applied(r, &cr::Acceptance::inl_codes); }},
    {Figure::kDnl, "DNL", "codes", 2, true, true, cr::kDacTransfer,
     [](const cr::Report& r) { return Sweep(r, &cr::Transfer::dnl_codes); },
     [](const cr::Report& r) { return r.limits.dnl_codes; },
     [](const cr::Report& r) { return Applied(r, &cr::Acceptance::dnl_codes); }},
    {Figure::kNoise, "noise", "codes", 2, false, true, cr::kDacTransfer,
     [](const cr::Report& r) {
       const std::optional<double> sweep = Sweep(r, &cr::Transfer::noise_codes);
       return sweep || !r.inputs ? sweep : r.inputs->noise_codes;
     },
     [](const cr::Report& r) {
       const std::optional<double> own = Sweep(r, &cr::Transfer::noise_limit_codes);
       return own ? own : r.limits.noise_codes;
     },
     [](const cr::Report& r) { return Applied(r, &cr::Acceptance::noise_codes); }},
    {Figure::kTimeDeviation, "conversion time", "%", 1, true, true, cr::kConversionTime,
     [](const cr::Report& r) {
       return r.conversion_time ? r.conversion_time->deviation_percent : std::nullopt;
     },
     [](const cr::Report& r) { return r.limits.conversion_time_percent; },
     [](const cr::Report& r) { return Applied(r, &cr::Acceptance::conversion_time_percent); }},
}};

constexpr bool InOrder() {
  for (size_t i = 0; i < kFigureCount; ++i) {
    if (static_cast<size_t>(kFigures[i].figure) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "the table's rows are indexed by Figure");

}  // namespace

const std::array<FigureSpec, kFigureCount>& Figures() {
  return kFigures;
}

const FigureSpec& SpecOf(Figure figure) {
  return kFigures[static_cast<size_t>(figure)];
}

std::string Shown(const FigureSpec& figure, double value) {
  char text[64];
  std::snprintf(text, sizeof text, figure.is_signed ? "%+.*f" : "%.*f", figure.decimals, value);
  return text;
}

}  // namespace trend_figures
