// aiorecords' subcommands, one table: a new one is a row here and a file of
// its own.
#pragma once

#include <span>

#include "aiorecords/command_context.h"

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

}  // namespace aiorecords
