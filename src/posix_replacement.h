// Replacing a regular file on POSIX (or making a new one): the new output is
// first written whole to a temporary file, then renamed over the old one
// where that keeps everything the old file had, or copied over it in place,
// with a backup of the old bytes, where it does not.
#ifndef FDPRESERVE_POSIX_REPLACEMENT_H_
#define FDPRESERVE_POSIX_REPLACEMENT_H_

#include <functional>
#include <ostream>
#include <vector>

#include "file_io.h"
#include "posix_paths.h"

// Writes the regular file (or the missing file) `target` names with the
// bytes `write` puts on its stream, through `buffer`, by rename or in place
// as replace_file describes; the old output survives every failure and every
// catchable signal. Refuses when the target is or becomes the input. Cost:
// the new output is written twice, the old one read once more in place.
ReplaceResult replace_regular_file(Target& target, std::vector<char>& buffer,
                                   const std::function<void(std::ostream&)>& write, const ReplaceOptions& options);

#endif  // FDPRESERVE_POSIX_REPLACEMENT_H_
