// The engine's id type: attributes, lines, nodes, groups and schemas are
// numbered by it, and kNone marks the absence of one.
#ifndef FDPRESERVE_ENGINE_ID_H_
#define FDPRESERVE_ENGINE_ID_H_

#include <cstdint>

namespace engine {

using Id = std::uint32_t;

constexpr Id kNone = ~Id{0};

}  // namespace engine

#endif  // FDPRESERVE_ENGINE_ID_H_
