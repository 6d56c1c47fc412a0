// Prints a stored check's report as the store gives it back to its
// readers (show, report, export), for the tests that compare it byte for
// byte with the report aiocheck wrote.
// Usage: stored_report TARGET ID
#include <cstdlib>
#include <iostream>

#include "records/queries.h"
#include "records/store.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: stored_report TARGET ID\n";
    return 2;
  }
  records::Target target;
  if (const std::string refusal =
          records::ParseTarget(argv[1], records::NameSource::kVariable, target);
      !refusal.empty()) {
    std::cerr << refusal << "\n";
    return 2;
  }
  try {
    auto store = records::Store::Open(target, records::Access::kRead);
    const auto report = records::LoadReport(*store, std::atoll(argv[2]));
    if (!report) {
      std::cerr << "no check " << argv[2] << "\n";
      return 1;
    }
    std::cout << report->json;
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
