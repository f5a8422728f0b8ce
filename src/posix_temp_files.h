// Temporary and backup files on POSIX: unique names beside the output, noted
// in the signal cleanup record the moment they exist, and the temporary
// folder used where the output's folder takes no new file.
#ifndef FDPRESERVE_POSIX_TEMP_FILES_H_
#define FDPRESERVE_POSIX_TEMP_FILES_H_

#include <sys/types.h>

#include <csignal>
#include <string>

#include "posix_paths.h"
#include "posix_signal_cleanup.h"

// Creates `.<name>.fdpreserve-XXXXXX<suffix>` in `folder` with `mode`, noted
// in the cleanup record (with signals held) under `exists`, `record_folder`
// and `record_name`. Returns the descriptor (open for reading and writing)
// and sets `created` to the name, or an invalid one with errno set. The name
// is cut so that the whole stays within the 255 bytes file systems allow.
// Cost: one openat per attempt, at most 100 attempts.
Descriptor create_unique(int folder, const std::string& name, const char* suffix, mode_t mode, SignalGuard& guard,
                         volatile std::sig_atomic_t& exists, int& record_folder, char (&record_name)[256],
                         std::string& created);

// Returns the folder for temporary and backup files where the output's
// folder takes none: TMPDIR, or /tmp when it is unset or empty.
std::string temporary_folder();

// Returns whether errno value `error` from creating a file says the folder
// takes no new file (permissions, a read-only or odd file system), so that
// another folder may serve.
bool folder_refuses_files(int error);

#endif  // FDPRESERVE_POSIX_TEMP_FILES_H_
