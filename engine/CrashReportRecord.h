// CrashReportRecord: what the settings object hands the engine once at
// start-up so that a crash leaves a report: 368 bytes, every byte not named
// here zero. The context and callback fields are 32-bit in the record; they
// hold registration numbers, while EngineLibrary keeps the real pointers
// beside the record. A plain value; no thread rules of its own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

struct CrashReportRecord {
    uint32_t recordSize;       // 368
    uint32_t context;          // registration number of the context
    uint32_t callback;         // registration number of the callback
    char applicationName[40];  // UTF-8, NUL-padded
    char buildDateTime[40];    // "Mmm dd yyyy hh:mm:ss", NUL-terminated
    char reportPath[256];      // ANSI code page, NUL-padded
    uint8_t reserved348[20];

    static constexpr uint32_t kSize = 368;
};

static_assert(std::endian::native == std::endian::little, "the record is little-endian");
static_assert(sizeof(CrashReportRecord) == CrashReportRecord::kSize);
static_assert(offsetof(CrashReportRecord, recordSize) == 0);
static_assert(offsetof(CrashReportRecord, context) == 4);
static_assert(offsetof(CrashReportRecord, callback) == 8);
static_assert(offsetof(CrashReportRecord, applicationName) == 12);
static_assert(offsetof(CrashReportRecord, buildDateTime) == 52);
static_assert(offsetof(CrashReportRecord, reportPath) == 92);
