// The folder of an output, opened once. Every later step of a write (the
// temporary's creation, its rename, the folder's sync) is made relative to
// this descriptor, so a folder on the path that is swapped for a link after
// the opening changes nothing: the output lands where the folder was when it
// was opened. On the way to it a symbolic link is followed only where no
// other user can change it: the link belongs to root or to the user, and so
// does the folder that holds it, which no other user can write (its group
// and others have no write right, or it is sticky, where only a link's owner
// may replace the link).
#pragma once

#include <string>

namespace output_file {

class OutputFolder {
 public:
  // Opens the folder of path, the part before its last '/' ("." when there
  // is none). See ok(), refusal() and error() for the outcome.
  explicit OutputFolder(const std::string& path);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  bool ok() const { return fd_ >= 0; }
  // A descriptor of the folder: opened for reading where the user may read
  // it (so it can be synced and listed), else only for reaching its files.
  int fd() const { return fd_; }
  bool readable() const { return readable_; }
  // The output's own name in the folder.
  const std::string& name() const { return name_; }
  // Why the path is refused ("" when it is not): a link on the way that
  // another user could change.
  const std::string& refusal() const { return refusal_; }
  // The errno of a failure that is no refusal (a missing folder, no right).
  int error() const { return error_; }

 private:
  void Walk(const std::string& folder);
  void Fail(int error_number);

  int fd_ = -1;
  bool readable_ = false;
  std::string name_;
  std::string refusal_;
  int error_ = 0;
};

}  // namespace output_file
