#include "aiocheck/workshop_file.h"

#include <toml++/toml.h>
#include <unistd.h>

#include <cstdlib>

#include "records/record_limits.h"
#include "toml_file/guarded_read.h"
#include "toml_file/toml_values.h"

namespace aiocheck {
namespace {

std::string Text(const toml_file::Reporter& reporter, const toml::node& node,
                 const std::string& key) {
  const std::optional<std::string> text = node.value<std::string>();
  if (!text) reporter.Fail(toml_file::LineOf(node), key, "not a text");
  // No longer than a store takes in an import.
  if (records::Characters(*text) > records::kLongestText) {
    reporter.Fail(toml_file::LineOf(node), key,
                  "more than " + std::to_string(records::kLongestText) + " characters");
  }
  return *text;
}

}  // namespace

check_report::Workshop LoadWorkshopFile(const std::string& path) {
  const toml_file::Reporter reporter(path);
  try {
    const toml::table top = toml_file::ReadFile(reporter, "a workshop file");
    check_report::Workshop workshop;
    for (const auto& [name, value] : top) {
      const std::string key(name.str());
      if (key == "name") {
        workshop.name = Text(reporter, value, key);
      } else if (key == "contact") {
        workshop.contact = Text(reporter, value, key);
      } else if (key == "station") {
        workshop.station = Text(reporter, value, key);
      } else if (key == "address") {
        const toml::array* lines = value.as_array();
        if (!lines) reporter.Fail(toml_file::LineOf(value), key, "not a list of lines");
        if (lines->size() > records::kMostAddressLines) {
          reporter.Fail(toml_file::LineOf(value), key,
                        "more than " + std::to_string(records::kMostAddressLines) + " lines");
        }
        for (size_t i = 0; i < lines->size(); ++i) {
          workshop.address.push_back(
              Text(reporter, *lines->get(i), key + "[" + std::to_string(i + 1) + "]"));
        }
      } else {
        reporter.Fail(toml_file::LineOf(value), key, "unknown key");
      }
    }
    return workshop;
  } catch (const toml_file::FileError& error) {
    throw WorkshopFileError(error.what());
  }
}

std::optional<check_report::Workshop> StationWorkshop() {
  const char* named = std::getenv(kWorkshopVariable);
  if (named != nullptr && *named != '\0') return LoadWorkshopFile(named);
  // The station's own file is optional: a station without one names no
  // workshop. One that is there must be right.
  if (access(kWorkshopFile, F_OK) != 0) return std::nullopt;
  return LoadWorkshopFile(kWorkshopFile);
}

}  // namespace aiocheck
