// SipHash-1-3 (Aumasson and Bernstein) over 32-bit ids or over bytes: the
// keyed hash of the reader's name table and of the engine's tables of id
// sets, so that no choice of names (hence of ids) can crowd a table's slots
// without knowing the run's key, which random_hash_key draws per run.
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

// Returns the hash of the words fed to v0..v3 so far, with `last` the final
// word (the count of input bytes or ids in its top byte).
inline std::uint64_t finish(std::uint64_t v0, std::uint64_t v1, std::uint64_t v2, std::uint64_t v3,
                            std::uint64_t last) {
  v3 ^= last;
  sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  sip_round(v0, v1, v2, v3);
  sip_round(v0, v1, v2, v3);
  sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace keyed_hash_detail

// Returns a key for the tables of a run, from a seed drawn once per process
// from the system's random source (std::random_device), so that no input
// can be built against it; every call returns another key.
std::uint64_t random_hash_key();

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
  return keyed_hash_detail::finish(v0, v1, v2, v3, last);
}

// Returns SipHash-1-3 under the 128-bit key (k0, k1) of the bytes [data,
// data + size), eight to a little-endian word, the length in the top byte
// of the last word.
// O(size): about one round per eight bytes, plus four.
inline std::uint64_t keyed_hash_bytes(std::uint64_t k0, std::uint64_t k1, const char* data, std::size_t size) {
  using keyed_hash_detail::sip_round;
  std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
  std::uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
  std::uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
  std::uint64_t v3 = k1 ^ 0x7465646279746573ULL;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  std::size_t left = size;
  for (; left >= 8; p += 8, left -= 8) {
    std::uint64_t m = 0;
    for (int b = 7; b >= 0; --b) m = m << 8 | p[b];
    v3 ^= m;
    sip_round(v0, v1, v2, v3);
    v0 ^= m;
  }
  std::uint64_t last = static_cast<std::uint64_t>(size) << 56;
  for (std::size_t b = 0; b < left; ++b) last |= std::uint64_t{p[b]} << (8 * b);
  return keyed_hash_detail::finish(v0, v1, v2, v3, last);
}

#endif  // FDPRESERVE_KEYED_HASH_H_
