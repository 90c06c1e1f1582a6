// The command line, as the system hands it over.
#pragma once

#include <string>
#include <vector>

namespace dravex {

// The arguments after the program's own name, as UTF-8 on Windows (EOSError
// for a name that UTF-8 cannot hold); where the system hands them over
// already split (POSIX), argv is taken as it comes.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace dravex
