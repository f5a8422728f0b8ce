// The run's hash keys, from one draw of the system's random source.
#include "keyed_hash.h"

#include <atomic>
#include <memory>
#include <random>

namespace {

std::uint64_t draw_from_system() {
  // On the heap: libstdc++'s random_device holds a whole fallback generator,
  // several kilobytes that a small stack (ulimit -s 32) cannot spare under
  // the address sanitizer.
  const auto device = std::make_unique<std::random_device>();
  return std::uint64_t{(*device)()} << 32 | (*device)();
}

// Vigna's splitmix64 finaliser: consecutive inputs give unrelated outputs.
std::uint64_t mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

std::uint64_t random_hash_key() {
  // The system is asked once per process: opening its random source costs
  // more than a whole test of a small input, and a process such as the
  // page's or a benchmark's runs thousands. Each key after that is the
  // next of a splitmix64 sequence from the drawn seed, as unknown from
  // outside as the seed itself.
  static const std::uint64_t seed = draw_from_system();
  static std::atomic<std::uint64_t> drawn{0};
  return mix(seed + 0x9e3779b97f4a7c15ULL * ++drawn);
}
