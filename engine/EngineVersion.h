// EngineVersion: the version record the engine gives on request. Nothing in
// the system depends on it; it is kept for diagnostics. A plain value.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

struct EngineVersion {
    uint32_t recordSize;  // 80
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    char text[64];  // NUL-terminated, for example "6.0.0"

    static constexpr uint32_t kSize = 80;
};

static_assert(sizeof(EngineVersion) == EngineVersion::kSize);
static_assert(offsetof(EngineVersion, major) == 4);
static_assert(offsetof(EngineVersion, minor) == 8);
static_assert(offsetof(EngineVersion, build) == 12);
static_assert(offsetof(EngineVersion, text) == 16);
