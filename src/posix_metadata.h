// What a file has besides its bytes on POSIX (owner, group, permission bits,
// ACLs and extended attributes), copied to the temporary file that is to
// replace it by a rename.
#ifndef FDPRESERVE_POSIX_METADATA_H_
#define FDPRESERVE_POSIX_METADATA_H_

#include <sys/stat.h>

// Gives the temporary file `temp` what the old output (`old`, status `st`)
// has: owner and group, permission bits (set-ID bits included), ACLs and
// extended attributes, removing attributes `temp` has and `old` lacks.
// Returns 0 when all of it holds afterwards, else an errno value (EPERM when
// something could not be kept). Cost: a few system calls per attribute.
int copy_metadata(int old, const struct stat& st, int temp);

#endif  // FDPRESERVE_POSIX_METADATA_H_
