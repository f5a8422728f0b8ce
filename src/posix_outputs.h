// The POSIX outputs that are not replaced but written as they are: one of
// the process's own descriptors, and a pipe, terminal or device.
#ifndef FDPRESERVE_POSIX_OUTPUTS_H_
#define FDPRESERVE_POSIX_OUTPUTS_H_

#include <functional>
#include <ostream>
#include <vector>

#include "file_io.h"
#include "posix_paths.h"

// Writes through the process's own open descriptor `fd`, at its position and
// with its flags (append stays append), never truncating it; a regular file
// is locked meanwhile and cut back to its old end when writing there fails.
// `buffer` is the stream's buffer. Refuses the input file.
ReplaceResult write_to_descriptor(int fd, std::vector<char>& buffer, const std::function<void(std::ostream&)>& write,
                                  const ReplaceOptions& options);

// Opens `target` (a pipe, terminal or device) and writes it as the bytes
// come: there is nothing to keep. Refuses the input file.
ReplaceResult write_stream_target(const Target& target, std::vector<char>& buffer,
                                  const std::function<void(std::ostream&)>& write, const ReplaceOptions& options);

#endif  // FDPRESERVE_POSIX_OUTPUTS_H_
