// EngineLibrary: the search engine's side of start-up. It keeps the records
// it is handed: the crash-report record with the callback to call after an
// error report, and the options record that the indexer reads to decide how
// it indexes (noise words, stemming, maximum word length, index numbers).
// The settings object owns one and fills it in its init; afterwards it is
// only read. One thread at a time.
#pragma once

#include "engine/CrashReportRecord.h"
#include "engine/EngineOptions.h"
#include "engine/EngineVersion.h"

class EngineLibrary {
  public:
    // Called with the registered context and the report path (ANSI text).
    using ErrorReportCallback = void (*)(void* context, const char* reportPath);

    EngineLibrary();

    // The version query.
    void GetVersion(EngineVersion& version) const;

    // The crash-report registration: keeps a copy of the record, its context
    // and callback. The copy's context and callback fields hold 1 when set.
    // A record whose size field is wrong is refused (false).
    bool RegisterCrashReport(const CrashReportRecord& record, void* context,
                             ErrorReportCallback callback);
    bool HasCrashReport() const { return hasCrashReport_; }
    const CrashReportRecord& CrashReport() const { return crashReport_; }
    // Calls the callback with the report path after a report was written;
    // false when nothing is registered.
    bool ReportError() const;

    // The options query: once options were applied, they are copied into
    // the record; before that the record is left as the caller filled it.
    void GetOptions(EngineOptions& options) const;
    // The options update: keeps a copy; a record whose size field is wrong
    // is refused (false).
    bool SetOptions(const EngineOptions& options);
    bool HasOptions() const { return hasOptions_; }
    // The options in force: those last applied, else the defaults.
    const EngineOptions& Options() const { return options_; }

  private:
    CrashReportRecord crashReport_;
    void* context_ = nullptr;
    ErrorReportCallback callback_ = nullptr;
    bool hasCrashReport_ = false;
    EngineOptions options_;
    bool hasOptions_ = false;
};
