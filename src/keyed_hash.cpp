// The run's hash key, drawn from the system's random source.
#include "keyed_hash.h"

#include <memory>
#include <random>

std::uint64_t random_hash_key() {
  // On the heap: libstdc++'s random_device holds a whole fallback generator,
  // several kilobytes that a small stack (ulimit -s 32) cannot spare under
  // the address sanitizer.
  const auto device = std::make_unique<std::random_device>();
  return std::uint64_t{(*device)()} << 32 | (*device)();
}
