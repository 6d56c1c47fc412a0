#include "aiorecords/subcommand_options.h"

#include <getopt.h>
#include <strings.h>

#include <cerrno>
#include <cstdlib>

#include "platform/command_line.h"
#include "platform/utc_time.h"

namespace aiorecords {

std::string ParseSubcommand(CommandContext& context, int argc, char** argv,
                            const std::vector<SubcommandOption>& options,
                            std::vector<std::string>& operands) {
  std::vector<SubcommandOption> all = options;
  all.push_back({"records", true, [&context](const std::string& value) {
                   context.records = value;
                   return std::string();
                 }});
  std::vector<option> table;
  for (size_t i = 0; i < all.size(); ++i) {
    table.push_back({all[i].name, all[i].takes_value ? required_argument : no_argument, nullptr,
                     static_cast<int>(256 + i)});
  }
  table.push_back({nullptr, 0, nullptr, 0});
  optind = 0;  // a fresh scan: getopt_long ran over the program's own options before
  opterr = 0;
  for (;;) {
    // Options may follow the operands (report ID --html FILE); "--" ends them.
    const int got = getopt_long(argc, argv, ":", table.data(), nullptr);
    if (got == -1) break;
    if (got < 256) {
      // The option at fault: a short one by its letter; a long one is the
      // word getopt_long has just stepped over (it moves the operands
      // behind the options, so no index from before the call names it).
      const std::string given = optopt > 0 && optopt < 256
                                    ? std::string("-") + static_cast<char>(optopt)
                                    : std::string(argv[optind - 1]);
      return got == ':' ? "the option " + given + " of " + argv[0] + " needs a value"
                        : "unknown option " + given + " for " + argv[0];
    }
    const SubcommandOption& o = all[got - 256];
    const std::string reason = o.take(optarg ? optarg : "");
    if (!reason.empty())
      return "--" + std::string(o.name) + (optarg ? " " + std::string(optarg) : "") + ": " + reason;
  }
  for (int i = optind; i < argc; ++i) operands.emplace_back(argv[i]);
  return "";
}

std::vector<SubcommandOption> FilterOptions(records::ListFilter& f) {
  const auto time = [](std::optional<int64_t>& into, bool end_of_day) {
    return [&into, end_of_day](const std::string& value) {
      std::string why;
      into =
          platform::ParseTime(value, {.local_without_zone = true, .end_of_day = end_of_day}, &why);
      return into ? std::string() : why + " (local time without a zone)";
    };
  };
  std::vector<SubcommandOption> options = {
      {"serial", true,
       [&f](const std::string& v) {
         f.serial = v;
         return std::string();
       }},
      {"station", true,
       [&f](const std::string& v) {
         f.station = v;
         return std::string();
       }},
      {"since", true, time(f.since_us, false)},
      {"until", true, time(f.until_us, true)},
      {"verdict", true,
       [&f](const std::string& v) {
         // In any case: pass, PASS and Pass alike.
         if (strcasecmp(v.c_str(), "pass") == 0) {
           f.verdict = "PASS";
         } else if (strcasecmp(v.c_str(), "fail") == 0) {
           f.verdict = "FAIL";
         } else {
           return std::string("not pass or fail");
         }
         return std::string();
       }},
      {"limit", true,
       [&f](const std::string& v) {
         const auto n = platform::ParseDecimal(v);
         if (!n || *n < 1) return std::string("not a whole number of 1 or more");
         f.limit = *n;
         return std::string();
       }},
  };
  for (SubcommandOption& kind : KindOptions(f.simulated)) options.push_back(std::move(kind));
  return options;
}

std::vector<SubcommandOption> KindOptions(std::optional<bool>& simulated) {
  const auto kind = [&simulated](std::optional<bool> which) {
    return [&simulated, which](const std::string&) {
      simulated = which;
      return std::string();
    };
  };
  return {{"simulated", false, kind(true)},
          {"real", false, kind(false)},
          {"all", false, kind(std::nullopt)}};
}

}  // namespace aiorecords
