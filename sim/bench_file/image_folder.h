// The folders on the way to a card memory image, as the bench names it from
// the bench file's folder down. No folder part may be a symbolic link: a
// link in the way would put the image and its lock wherever the link
// points, out of the bench's folder.
#pragma once

#include <filesystem>
#include <string>

namespace sim {

// Whether every folder part of image (a path relative to the bench's
// folder dir, or an absolute one) is a real folder, each opened from the one
// before it without following a link. On failure a phrase that follows the
// image's name: "is behind sub, a symbolic link: name the folder itself" or
// "cannot be written: No such file or directory".
bool FoldersWithoutLinks(const std::filesystem::path& dir, const std::filesystem::path& image,
                         std::string* failure);

}  // namespace sim
