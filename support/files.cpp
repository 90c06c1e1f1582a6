/*
 * Gives tests a scratch folder, whole-file reading and writing, and questions about what is on
 * disk. A folder that cannot be made, or a file that cannot be opened for reading, throws, while
 * the lookups report absence by value: false, -1 or an empty set. NamesEndingIn and Temporaries
 * both build on Listing.
 */
#include "support/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace dravex::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dravex-test-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// Errors go into `ignored`, since an exception leaving a destructor would end the program.
TempDir::~TempDir() {
  std::error_code ignored;
  // Tests take write rights away; give them back so the folder can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // chmod follows symbolic links, so without this test it would change a target that may lie
    // outside the folder.
    if (!it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
  }
  chmod(path_.c_str(), 0755);
  std::filesystem::remove_all(path_, ignored);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
  // lstat looks at the name itself, so a link whose target is gone still exists.
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

int PermissionBits(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::vector<std::string> NamesEndingIn(const std::string& folder, const std::string& ending) {
  std::vector<std::string> names;
  for (const std::string& name : Listing(folder)) {
    // A name that is nothing but the ending is left out, as it would become an empty string.
    if (name.size() > ending.size() && name.ends_with(ending)) {
      names.push_back(name.substr(0, name.size() - ending.size()));
    }
  }
  // Without their ending the names may sort otherwise ("a-b" after "a").
  std::sort(names.begin(), names.end());
  return names;
}

std::string PieceFile(const std::string& skin, const char* entry_name) {
  std::string name = entry_name;
  // Entry names separate folders with backslashes: skin "s" and entry "a\b" give "s/a/b.bmp".
  for (char& c : name) c = c == '\\' ? '/' : c;
  return skin + "/" + name + ".bmp";
}

std::set<std::string> Temporaries(const std::string& skin) {
  std::set<std::string> found;
  for (const std::string& folder : {skin, skin + "/basic_interface"}) {
    for (const std::string& name : Listing(folder)) {
      // Directory iteration leaves out "." and "..", so they cannot turn up here.
      if (name[0] == '.') found.insert(folder + "/" + name);
    }
  }
  return found;
}

}  // namespace dravex::test
