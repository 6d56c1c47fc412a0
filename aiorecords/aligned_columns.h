#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace aiorecords {

// The characters of a UTF-8 text, as a terminal gives them a column each.
size_t Characters(const std::string& text);

// Rows as the text commands print them: columns two blanks apart, each as
// wide as its widest cell in characters, no blanks at a line's end.
template <size_t N>
void WriteAligned(std::ostream& out, const std::vector<std::array<std::string, N>>& rows) {
  std::array<size_t, N> width{};
  for (const auto& row : rows) {
    for (size_t i = 0; i < N; ++i) width[i] = std::max(width[i], Characters(row[i]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < N; ++i) {
      if (i > 0) line += "  ";
      line += row[i];
      line.append(width[i] - Characters(row[i]), ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
  }
}

}  // namespace aiorecords
