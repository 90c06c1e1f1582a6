// The files an install puts under its prefix, and the tarball under its top
// folder: the one list both tests hold them to. The tarball has the read-me
// and the licence at its top as well.
#pragma once

#include <set>
#include <string>

namespace dravex::test {

inline const std::set<std::string> kInstalledFiles = {
    "bin/dravex",
    "bin/dravex-kit",
    "share/bash-completion/completions/dravex",
    "share/bash-completion/completions/dravex-kit",
    "share/doc/dravex/LICENSE",
    "share/doc/dravex/README.md",
    "share/dravex/template.bmp",
    "share/man/man1/dravex-kit.1",
    "share/man/man1/dravex.1",
};

inline const std::set<std::string> kTarballTopFiles = {"LICENSE", "README.md"};

}  // namespace dravex::test
