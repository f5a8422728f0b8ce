// Byte-level file operations on POSIX descriptors that the output strategies
// share: whole writes and reads at offsets that survive interruptions, the
// advisory lock on an output, and copying one file's bytes over another's.
#ifndef FDPRESERVE_POSIX_FILE_OPS_H_
#define FDPRESERVE_POSIX_FILE_OPS_H_

#include <sys/types.h>

#include <cstddef>
#include <vector>

#include "write_steps.h"

// Writes all `size` bytes at `offset` (or at the descriptor's position when
// `offset` is negative), retrying after interruptions and short writes.
// Returns 0 or the errno of the failure; 0 at once for no bytes.
int write_all(int fd, const char* data, std::size_t size, off_t offset = -1);

// Reads up to `size` bytes at `offset`, retrying after interruptions. Returns
// the count (0 at the end) or -1 with errno set.
ssize_t read_at(int fd, char* data, std::size_t size, off_t offset);

// Holds an advisory write lock on the whole of `fd` (an open file
// description lock where the system has them, so that runs in one process
// exclude each other too), waiting for it as take_lock says with `options`.
// Where the file system has no locks, goes on without. Returns 0 or an errno
// value.
int lock_whole_file(int fd, const ReplaceOptions& options);

// Lets go of the lock lock_whole_file took on `fd`.
void unlock_whole_file(int fd);

// Copies every byte of `from` (read at offsets from 0) to `to` (written at
// the same offsets), failing the writes that `faults` says for `step`. Does
// not cut `to`. Returns 0 or an errno value; 0 for an empty `from`. Cost: one
// read and one write per `buffer` of bytes.
int copy_contents(int from, int to, std::vector<char>& buffer, StepFaults& faults, WriteStep step);

#endif  // FDPRESERVE_POSIX_FILE_OPS_H_
