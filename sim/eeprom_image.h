// A card's configuration memory kept in a file between runs: the 64 bytes
// of the memory, location 0 first. Saves go to a temporary file beside the
// image, are synced and then renamed over it, so whoever reads the image (a
// later run, or this one killed at any moment) finds the old or the new
// contents, never a mixture.
#pragma once

#include <filesystem>
#include <string>

#include "sim/config_eeprom.h"

namespace sim {

using EepromImage = ConfigEeprom::Image;

// The failures below are phrases that follow the file's name, e.g.
// "holds 12 bytes, not 64" or "cannot be read: No such file or directory".

// Reads an image of exactly 64 bytes.
bool ReadImage(const std::filesystem::path& path, EepromImage* image, std::string* failure);
// Writes the image atomically (temporary file, fsync, rename, fsync of the
// directory). On failure the old image, if any, is left as it was.
bool SaveImage(const std::filesystem::path& path, const EepromImage& image, std::string* failure);
// Whether SaveImage may replace path: the directory and an existing file
// are writable.
bool ImageWritable(const std::filesystem::path& path, std::string* failure);
// The temporary file a save writes before the rename.
std::filesystem::path TemporaryImagePath(const std::filesystem::path& path);

// Saves memory's contents to path after every change. The first failure
// ("<name> cannot be written: ...") is kept in *first_failure; later
// changes are still saved.
void SaveOnChange(ConfigEeprom& memory, const std::filesystem::path& path, const std::string& name,
                  std::string* first_failure);

}  // namespace sim
