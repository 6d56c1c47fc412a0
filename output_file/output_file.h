// Writing a report file whole or not at all. A file is written to a
// temporary beside it (same folder, so the rename cannot cross file
// systems), synced, renamed over the file and the folder synced: after a
// full disk, a file-size limit, a kill or a power cut the file holds its
// previous content or the new one, never a part. A temporary left by a
// killed run is removed by the next write to that file. A file that
// replaces another keeps its permission bits (not its set-id bits); a new
// one gets the mode the umask leaves. The folder is reached as
// output_folder.h says, once, and every step is made relative to it.
#pragma once

#include <string>
#include <string_view>

namespace output_file {

// Writes text as the whole content of path ("-": standard output;
// /dev/null: written directly). False with error set when it could not be
// written; path is then left as it was and no temporary stays behind.
//
// A write interrupted by a signal (the programs' handlers do not restart
// calls) asks stop, if given: true ends the write as failed ("interrupted
// by a signal"), so a program blocked on a reader that does not read ends
// on a signal; false retries.
bool WriteOutput(const std::string& path, std::string_view text, std::string& error,
                 bool (*stop)() = nullptr);

// Writes all of text to an open descriptor (a terminal, a pipe), with stop
// as above; false with error set.
bool WriteToDescriptor(int fd, std::string_view text, std::string& error, bool (*stop)() = nullptr);

// The temporaries of path that this write would use, for tests and for
// the clean-up: "<path>.<pid>.tmp-<random>".
std::string TemporaryPrefix(const std::string& path);

// Removes the temporaries of path whose process no longer runs.
void RemoveLeftoverTemporaries(const std::string& path);

}  // namespace output_file
