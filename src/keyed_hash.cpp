// The run's hash key, drawn from the system's random source.
#include "keyed_hash.h"

#include <random>

std::uint64_t random_hash_key() {
  std::random_device device;
  return std::uint64_t{device()} << 32 | device();
}
