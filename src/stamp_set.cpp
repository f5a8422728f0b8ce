// The constant-time-clear set: the epoch wrap.
#include "stamp_set.h"

#include <algorithm>

StampSet::StampSet(std::size_t size, std::uint32_t first_epoch)
    : epoch_(first_epoch == 0 ? 1 : first_epoch), stamp_(size, 0) {}

void StampSet::reset() {
  if (++epoch_ == 0) {
    // Wrapped: stamps from 2^32 epochs ago would match again; zero them all.
    std::fill(stamp_.begin(), stamp_.end(), 0);
    epoch_ = 1;
  }
}
