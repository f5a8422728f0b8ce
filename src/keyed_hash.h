// SipHash-1-3 (Aumasson and Bernstein) over a sequence of 32-bit ids: the
// keyed hash of the engine's tables of id sets, so that no choice of names
// (hence of ids) can crowd a table's slots without knowing the run's key.
#ifndef FDPRESERVE_KEYED_HASH_H_
#define FDPRESERVE_KEYED_HASH_H_

#include <cstddef>
#include <cstdint>

namespace keyed_hash_detail {

inline std::uint64_t rotate(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = rotate(v1, 13) ^ v0;
  v0 = rotate(v0, 32);
  v2 += v3;
  v3 = rotate(v3, 16) ^ v2;
  v0 += v3;
  v3 = rotate(v3, 21) ^ v0;
  v2 += v1;
  v1 = rotate(v1, 17) ^ v2;
  v2 = rotate(v2, 32);
}

}  // namespace keyed_hash_detail

// Returns SipHash-1-3 under the 128-bit key (k0, k1) of the ids [begin,
// end), taken two to a 64-bit word, the count in the last word. O(length):
// about one round of four additions per two ids.
inline std::uint64_t keyed_hash(std::uint64_t k0, std::uint64_t k1, const std::uint32_t* begin,
                                const std::uint32_t* end) {
  using keyed_hash_detail::sip_round;
  std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
  std::uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
  std::uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
  std::uint64_t v3 = k1 ^ 0x7465646279746573ULL;
  const auto count = static_cast<std::uint64_t>(end - begin);
  const std::uint32_t* p = begin;
  for (; end - p >= 2; p += 2) {
    const std::uint64_t m = std::uint64_t{p[0]} | std::uint64_t{p[1]} << 32;
    v3 ^= m;
    sip_round(v0, v1, v2, v3);
    v0 ^= m;
  }
  const std::uint64_t last = (count << 56) ^ (p != end ? std::uint64_t{*p} : 0);
  v3 ^= last;
  sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  sip_round(v0, v1, v2, v3);
  sip_round(v0, v1, v2, v3);
  sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

#endif  // FDPRESERVE_KEYED_HASH_H_
