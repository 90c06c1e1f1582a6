// The move that never replaces a file (file_calls::RenameNoReplace), with the
// system's rename call as a parameter, so that the way round a system or a
// file system that lacks it can be tried on one that has it.
#pragma once

namespace dravex::linux_calls {

// renameat2's form: 0, or -1 with errno set.
using RenameCall = int (*)(int from_folder, const char* from, int to_folder, const char* to,
                           unsigned flags);

// Moves `from` to `to` with RENAME_NOREPLACE; where `rename_call` refuses
// that flag (EINVAL: a file system without it; ENOSYS: a kernel without the
// call), by a hard link, which fails just as surely on a taken name, and
// then the removal of `from`. 0, or the error code (EEXIST: the name is
// taken).
int MoveNoReplace(const char* from, const char* to, RenameCall rename_call);

}  // namespace dravex::linux_calls
