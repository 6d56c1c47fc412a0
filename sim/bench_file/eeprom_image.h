// A card's configuration memory kept in a file between runs: the 64 bytes
// of the memory, location 0 first. Saves go to a temporary file beside the
// image, under a name of their own created exclusively (so never a planted
// link, and never another saver's file), are synced and then renamed over
// the image, so whoever reads the image (a later run, or this one killed at
// any moment) finds the old or the new contents, never a mixture. Links are
// never followed: an image that is a link is refused.
#pragma once

#include <filesystem>
#include <string>

#include "sim/bench_file/save_calls.h"
#include "sim/model/config_eeprom.h"

namespace sim {

using EepromImage = ConfigEeprom::Image;

// The failures below are phrases that follow the file's name, e.g.
// "holds 12 bytes, not 64" or "cannot be read: No such file or directory".

// Reads an image of exactly 64 bytes from a regular file, not through a
// link, and without waiting on a FIFO.
bool ReadImage(const std::filesystem::path& path, EepromImage* image, std::string* failure);
// Writes the image atomically (temporary file, fsync, rename, fsync of the
// directory), through calls. On failure the old image, if any, is left as it
// was. A new image gets the permissions of the one it replaces.
bool SaveImage(const std::filesystem::path& path, const EepromImage& image, std::string* failure,
               SaveCalls& calls = SaveCalls::Kernel());
// Whether SaveImage may replace path: the directory and an existing file
// are writable.
bool ImageWritable(const std::filesystem::path& path, std::string* failure);
// Whether name (a file name without folder) is one of the temporary files
// that saves of the image named image_name write: "<image>.tmp-XXXXXX".
bool IsTemporaryImageName(const std::string& image_name, const std::string& name);
// Removes the temporary files that killed saves of path left beside it;
// only for the holder of the image's exclusive lock (sim/image_lock.h),
// when no other save can be under way. Returns how many it removed.
int RemoveLeftTemporaries(const std::filesystem::path& path);

// Saves memory's contents to path after every change. The first failure
// ("<name> cannot be written: ...") is kept in *first_failure; later
// changes are still saved.
void SaveOnChange(ConfigEeprom& memory, const std::filesystem::path& path, const std::string& name,
                  std::string* first_failure);

}  // namespace sim
