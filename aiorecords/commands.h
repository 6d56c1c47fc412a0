// aiorecords' subcommands, one table: a new one is a row here and a file of
// its own.
#pragma once

#include <span>
#include <string>

#include "aiorecords/command_context.h"
#include "aiorecords/subcommand_options.h"
#include "records/drift.h"

namespace aiorecords {

struct Command {
  const char* name;
  const char* synopsis;  // its arguments, for the usage
  const char* help;      // one line
  // argv[0] is the command's name; returns the exit status.
  int (*run)(CommandContext& context, int argc, char** argv);
};

std::span<const Command> Commands();

int RunList(CommandContext& context, int argc, char** argv);
int RunShow(CommandContext& context, int argc, char** argv);
int RunHistory(CommandContext& context, int argc, char** argv);
int RunExport(CommandContext& context, int argc, char** argv);
int RunImport(CommandContext& context, int argc, char** argv);
int RunReport(CommandContext& context, int argc, char** argv);
int RunMigrate(CommandContext& context, int argc, char** argv);
int RunSync(CommandContext& context, int argc, char** argv);
int RunSheet(CommandContext& context, int argc, char** argv);
int RunRedact(CommandContext& context, int argc, char** argv);

// A drifting figure as the text commands write it (history_command.cc):
// "INL +0.200 -> +1.400 codes (checks 1 to 4, change +1.200, ...)".
std::string DriftText(const records::Drift& drift);

// Shared by the commands that write a page (report_command.cc): --html FILE,
// refused at once where it cannot take one, and the page written whole to
// it or, for "-", to standard output. WritePage is false after a line on
// the error stream.
SubcommandOption HtmlOption(std::string& path);
bool WritePage(CommandContext& context, const std::string& option, const std::string& path,
               const std::string& page);

}  // namespace aiorecords
