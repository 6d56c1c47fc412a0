#include "svg_chart/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace svg_chart {
namespace {

// Coordinates to a hundredth of a unit: a sweep's 4096 codes are about a
// tenth of a unit apart, and each keeps its own place.
std::string Coordinate(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

const char* AnchorName(Anchor anchor) {
  switch (anchor) {
    case Anchor::kMiddle:
      return "middle";
    case Anchor::kEnd:
      return "end";
    case Anchor::kStart:
      break;
  }
  return "start";
}

double RoundStep(double span, int max_count) {
  const double rough = span / std::max(1, max_count - 1);
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= rough * (1 - 1e-9)) return m * power;
  }
  return 10 * power;
}

}  // namespace

std::vector<double> RoundSteps(Range range, int max_count) {
  std::vector<double> steps;
  const double span = range.high - range.low;
  if (!(span > 0) || !std::isfinite(span) || max_count < 2) return steps;
  const double step = RoundStep(span, max_count);
  // Counted in whole steps, so no sum of steps gathers rounding errors.
  const auto first = static_cast<long long>(std::ceil(range.low / step - 1e-9));
  const auto last = static_cast<long long>(std::floor(range.high / step + 1e-9));
  for (long long n = first; n <= last; ++n) steps.push_back(static_cast<double>(n) * step);
  return steps;
}

std::string Label(double value, double step) {
  int decimals = 0;
  while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                   std::round(step * std::pow(10.0, decimals))) > 1e-6) {
    ++decimals;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

Range Padded(Range range, int max_steps) {
  if (!(range.high > range.low)) {
    const double room = std::max(1.0, std::fabs(range.low) * 0.1);
    range = {range.low - room, range.high + room};
  }
  const double step = RoundStep(range.high - range.low, max_steps);
  return {std::floor(range.low / step + 1e-9) * step, std::ceil(range.high / step - 1e-9) * step};
}

namespace {

// The element's start: its size, the labels' font, its name and a white
// ground (a picture on a dark page or viewer stays legible).
std::string Head(Size size, double font_size, std::string_view title) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Coordinate(size.width) + " " +
         Coordinate(size.height) + "\" width=\"" + Coordinate(size.width) + "\" height=\"" +
         Coordinate(size.height) +
         "\" role=\"img\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"" +
         Coordinate(font_size) + "\" fill=\"" + std::string(kInk) + "\">\n<title>" +
         std::string(title) + "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
}

}  // namespace

Picture::Picture(Size size, double font_size, std::string_view title)
    : head_(Head(size, font_size, title)), font_size_(font_size) {}

void Picture::Text(Point at, std::string_view markup, Anchor anchor, bool bold) {
  body_ += "<text x=\"" + Coordinate(at.x) + "\" y=\"" + Coordinate(at.y) + "\"";
  if (anchor != Anchor::kStart) body_ += std::string(" text-anchor=\"") + AnchorName(anchor) + "\"";
  if (bold) body_ += " font-weight=\"bold\"";
  body_ += ">";
  body_ += markup;
  body_ += "</text>\n";
}

void Picture::Line(Point from, Point to, std::string_view colour, bool dashed,
                   std::string_view css_class) {
  body_ += "<line";
  if (!css_class.empty()) {
    body_ += " class=\"";
    body_ += css_class;
    body_ += '"';
  }
  body_ += " x1=\"" + Coordinate(from.x) + "\" y1=\"" + Coordinate(from.y) + "\" x2=\"" +
           Coordinate(to.x) + "\" y2=\"" + Coordinate(to.y) + "\" stroke=\"" + std::string(colour) +
           "\"" + (dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>\n";
}

void Picture::Polyline(const std::vector<Point>& points, std::string_view colour) {
  if (points.empty()) return;
  body_ += "<polyline fill=\"none\" stroke=\"";
  body_ += colour;
  body_ += "\" stroke-width=\"1.5\" points=\"";
  bool first = true;
  for (const Point& p : points) {
    if (!first) body_ += ' ';
    first = false;
    body_ += Coordinate(p.x);
    body_ += ',';
    body_ += Coordinate(p.y);
  }
  body_ += "\"/>\n";
}

void Picture::Dot(Point at, double radius, std::string_view colour) {
  body_ += "<circle cx=\"" + Coordinate(at.x) + "\" cy=\"" + Coordinate(at.y) + "\" r=\"" +
           Coordinate(radius) + "\" fill=\"" + std::string(colour) + "\"/>\n";
}

void Picture::Rect(Box box, std::string_view colour) {
  body_ += "<rect x=\"" + Coordinate(box.x) + "\" y=\"" + Coordinate(box.y) + "\" width=\"" +
           Coordinate(box.width) + "\" height=\"" + Coordinate(box.height) +
           "\" fill=\"none\" stroke=\"" + std::string(colour) + "\"/>\n";
}

std::string Picture::Element() const {
  return head_ + body_ + "</svg>\n";
}

std::string Standalone(std::string_view element) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + std::string(element);
}

double Panel::X(double x) const {
  const double span = x_.high - x_.low;
  return area_.x + (span > 0 ? area_.width * (x - x_.low) / span : area_.width / 2);
}

double Panel::Y(double y) const {
  const double span = y_.high - y_.low;
  return area_.y + (span > 0 ? area_.height * (y_.high - y) / span : area_.height / 2);
}

Point Panel::At(double x, double y) const {
  return {X(x), Y(y)};
}

void Panel::Frame(Picture& picture, std::string_view title, int y_steps) const {
  const double font = picture.font_size();
  picture.Text({area_.x, area_.y - font * 0.45}, title, Anchor::kStart, true);
  const std::vector<double> steps = RoundSteps(y_, y_steps);
  const double step = steps.size() > 1 ? steps[1] - steps[0] : 1;
  for (const double v : steps) {
    const double y = Y(v);
    picture.Line({area_.x, y}, {area_.x + area_.width, y}, "#ddd");
    picture.Text({area_.x - font * 0.3, y + font * 0.35}, Label(v, step), Anchor::kEnd);
  }
  picture.Rect(area_, kFrame);
}

void Panel::XSteps(Picture& picture, int x_steps) const {
  const double font = picture.font_size();
  const std::vector<double> steps = RoundSteps(x_, x_steps);
  const double step = steps.size() > 1 ? steps[1] - steps[0] : 1;
  const double bottom = area_.y + area_.height;
  for (const double v : steps) {
    picture.Line({X(v), bottom}, {X(v), bottom + font * 0.3}, kFrame);
    picture.Text({X(v), bottom + font * 1.2}, Label(v, step), Anchor::kMiddle);
  }
}

void Panel::Level(Picture& picture, double y, std::string_view colour) const {
  if (y < std::min(y_.low, y_.high) || y > std::max(y_.low, y_.high)) return;
  picture.Line({area_.x, Y(y)}, {area_.x + area_.width, Y(y)}, colour, true);
}

}  // namespace svg_chart
