// Temporary folders and whole files, as the tests and tools around them use
// them.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace dravex::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with all its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
bool Exists(const std::string& path);
// The file's permission bits (its mode & 07777), the name's own for a
// symbolic link; -1 when nothing has the name.
int PermissionBits(const std::string& path);

// The names in a folder (not below it); none when there is no such folder.
std::set<std::string> Listing(const std::string& folder);

// The names in a folder that end in `ending` (".png"), without it, in
// order: a corpus's files, such as the PngSuite's.
std::vector<std::string> NamesEndingIn(const std::string& folder, const std::string& ending);

// Where the tool writes the piece of an entry inside a skin folder.
std::string PieceFile(const std::string& skin, const char* entry_name);

// The names of a skin folder and its subfolder that begin with a full stop,
// as paths: the saves' temporaries.
std::set<std::string> Temporaries(const std::string& skin);

}  // namespace dravex::test
