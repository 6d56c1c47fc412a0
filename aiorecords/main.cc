// aiorecords: the service records of the checked cards, read from the
// store aiocheck writes (an SQLite file or a PostgreSQL database). It
// reaches no port and needs no privilege: any user who can read the store.
#include <getopt.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>

#include "aiorecords/commands.h"
#include "aiorecords/exit_status.h"
#include "platform/command_line.h"
#include "platform/message.h"

namespace {

using aiorecords::CommandContext;

constexpr const char* kName = "aiorecords";

void WriteUsage(std::ostream& to) {
  to << "Usage: " << kName << " [--records TARGET] COMMAND [ARGUMENTS]\n"
     << "The service records of VELTRIX cards checked by aiocheck.\n\nCommands:\n";
  for (const aiorecords::Command& c : aiorecords::Commands()) {
    const std::string head = std::string("  ") + c.name + " ";
    if (*c.synopsis == '\0') {
      to << "  " << c.name << '\n';
    } else {
      to << head;
      platform::WriteWrapped(to, c.synopsis, head.size());
    }
    to << "      ";
    platform::WriteWrapped(to, c.help, 6);
  }
  to << "\nOptions:\n"
     << "  --records TARGET  ";
  platform::WriteWrapped(to,
                         "the store: a path, sqlite:PATH, or a postgresql:// URI (default: "
                         "$VELTRIX_RECORDS, else /var/lib/veltrix/records.sqlite)",
                         20);
  to << "  -h, --help        show this help and exit\n"
     << "  -V, --version     show the version and exit\n"
     << "DATE is YYYY-MM-DD[THH:MM[:SS[.fff]]], local time unless it ends in Z or\n"
     << "+-HH:MM; --until with a date alone takes the whole day.\n";
}

// Help and version go to standard output; one that does not take them is a
// failed write (status 2), so 1 keeps meaning "nothing matched".
int Written(std::ostream& out) {
  out.flush();
  if (out) return aiorecords::kExitOk;
  platform::Message(std::cerr, kName) << "standard output cannot be written";
  return aiorecords::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  CommandContext context;
  context.program = kName;
  context.out = &std::cout;
  context.err = &std::cerr;
  context.out_is_terminal = isatty(STDOUT_FILENO) == 1;
  const option options[] = {{"help", no_argument, nullptr, 'h'},
                            {"version", no_argument, nullptr, 'V'},
                            {"records", required_argument, nullptr, 'r'},
                            {nullptr, 0, nullptr, 0}};
  opterr = 0;
  for (;;) {
    const int index_before = optind;
    const int got = getopt_long(argc, argv, "+:hV", options, nullptr);
    if (got == -1) break;
    switch (got) {
      case 'h':
        WriteUsage(std::cout);
        return Written(std::cout);
      case 'V':
        std::cout << kName << " (VELTRIX service software) " << platform::PackageVersion() << "\n";
        return Written(std::cout);
      case 'r':
        context.records = optarg;
        break;
      case ':':
        return aiorecords::Refuse(
            context, std::string("the option ") + argv[index_before] + " needs a value");
      default:
        return aiorecords::Refuse(context, std::string("unknown option ") +
                                               (index_before < argc ? argv[index_before] : "?"));
    }
  }
  if (optind >= argc) {
    platform::Message(std::cerr, kName) << "a command is needed";
    WriteUsage(std::cerr);
    return aiorecords::kExitUsage;
  }
  const std::string name = argv[optind];
  for (const aiorecords::Command& c : aiorecords::Commands()) {
    if (name == c.name) return c.run(context, argc - optind, argv + optind);
  }
  return aiorecords::Refuse(context, "unknown command " + aiorecords::Shown(name));
}
