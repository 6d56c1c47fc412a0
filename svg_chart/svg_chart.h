// The one SVG writer of the charts: panels of lines and points against a
// frame with scaled axes, written as text. A picture is one <svg> element,
// which a page carries inline as it is; a file is that element behind the
// XML prolog (Standalone), so the file and the page hold the same drawing.
//
// Texts given to it are markup: outside text is escaped by the caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace svg_chart {

// Sizes in the picture's own units (its viewBox). The labels' size is the
// one the paper needs: the pages print a picture at a known width.
struct Size {
  double width = 0, height = 0;
};

struct Range {
  double low = 0, high = 1;
};

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
};

struct Point {
  double x = 0, y = 0;
};

enum class Anchor { kStart, kMiddle, kEnd };

inline constexpr std::string_view kInk = "#111", kFrame = "#888", kData = "#005ac8",
                                  kLimit = "#b42318", kNominalLimit = "#e3907f", kPass = "#1a7f37",
                                  kFail = "#b42318";

// The multiples of a round step (1, 2 or 5 times a power of ten) from low to
// high, the step the smallest that gives at most max_count of them; a range
// from Padded ends on two of them.
std::vector<double> RoundSteps(Range range, int max_count);

// A number as a label: as few decimals as its step needs ("0.25", "1000").
std::string Label(double value, double step);

// The range widened to round steps either end, with a little room.
Range Padded(Range range, int max_steps);

class Picture {
 public:
  // title: the picture's accessible name (markup).
  Picture(Size size, double font_size, std::string_view title);

  void Text(Point at, std::string_view markup, Anchor anchor = Anchor::kStart, bool bold = false);
  // css_class: the element's class, for whoever reads the drawing.
  void Line(Point from, Point to, std::string_view colour, bool dashed = false,
            std::string_view css_class = {});
  void Polyline(const std::vector<Point>& points, std::string_view colour);
  void Dot(Point at, double radius, std::string_view colour);
  void Rect(Box box, std::string_view colour);

  double font_size() const { return font_size_; }

  // The <svg> element, ending with a line break.
  std::string Element() const;

 private:
  std::string body_;
  std::string head_;
  double font_size_;
};

// The element as a file: XML prolog, then the element.
std::string Standalone(std::string_view element);

// A panel of a picture: the plotting area, the values it spans on either
// axis, and the mapping of values to the picture's units.
class Panel {
 public:
  Panel(const Box& area, Range x, Range y) : area_(area), x_(x), y_(y) {}

  Point At(double x, double y) const;
  double X(double x) const;
  double Y(double y) const;
  const Box& area() const { return area_; }

  // The frame, the y steps as labels left of it (and faint lines across),
  // and the title above it.
  void Frame(Picture& picture, std::string_view title, int y_steps) const;
  // Numbered x steps under the frame (for a numeric x axis).
  void XSteps(Picture& picture, int x_steps) const;
  // A level across the whole panel (a limit), dashed.
  void Level(Picture& picture, double y, std::string_view colour) const;

 private:
  Box area_;
  Range x_, y_;
};

}  // namespace svg_chart
