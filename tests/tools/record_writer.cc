// Records one report again and again into a store, each time in a
// transaction of its own, until it is killed: the test that kills it at
// random moments then finds every check whole or absent.
// Usage: record_writer TARGET REPORT.json
#include <fstream>
#include <iostream>
#include <sstream>

#include "records/check_identity.h"
#include "records/check_record.h"
#include "records/check_writer.h"
#include "records/store.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: record_writer TARGET REPORT.json\n";
    return 2;
  }
  records::Target target;
  if (const std::string refusal =
          records::ParseTarget(argv[1], records::NameSource::kVariable, target);
      !refusal.empty()) {
    std::cerr << refusal << "\n";
    return 2;
  }
  std::ifstream file(argv[2]);
  std::stringstream text;
  text << file.rdbuf();
  try {
    records::CheckRecord record = records::RecordFromReport(text.str());
    auto store = records::Store::Open(target, records::Access::kWrite);
    for (long n = 0;; ++n) {
      record.started_us += 1000;  // each check a start and an id of its own
      record.check_id = records::NewCheckId();
      const int64_t id = records::WriteCheck(*store, record);
      if (n == 0) std::cout << "first " << id << std::endl;
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
