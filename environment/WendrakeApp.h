// WendrakeApp: the per-process environment of the product family: where the
// program lies and where the user's private files go, the product settings
// (a fixed table of settings read from the user's hive first, then the
// machine's), the user's index libraries, the crash report and options handed
// to the engine at start-up, and the clean-up of old temporary files.
//
// One instance lives for the whole process (the application's global object,
// named "ZerivozaRedaded"); the indexer may make its own. Construction does
// no registry or file work. init runs once on the start-up thread; afterwards
// only the indexing job's registration step calls the library operations, one
// job at a time. No locks of its own: registerLibrary holds the user hive's
// file lock so that jobs in other processes cannot lose each other's entries.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/EngineLibrary.h"
#include "environment/CIndexLibrary.h"
#include "environment/CIndexLibraryManager.h"
#include "foundation/DString.h"
#include "foundation/DStringList.h"
#include "foundation/DWString.h"
#include "platform/Registry.h"

class WendrakeApp {
  public:
    // One row of the settings table.
    struct Setting {
        int32_t number;
        const char* section;  // null for the row of an unknown number
        const char* name;
        int32_t defaultNumber;
        const char* defaultText;
    };

    // Shows the error-report message; given the message text and the report
    // path. The dialog installs one; without it nothing is shown.
    using ErrorReportHandler = std::function<void(const DWString& message, const DWString& path)>;

    // A null or empty name becomes "Wendrake".
    explicit WendrakeApp(const char16_t* applicationName);
    virtual ~WendrakeApp();
    WendrakeApp(const WendrakeApp&) = delete;
    WendrakeApp& operator=(const WendrakeApp&) = delete;

    // Start-up: program folder, crash report, engine options, libraries,
    // clean-up of old temporary files.
    void init();

    // Folder of the running executable, without a trailing separator.
    const DWString& ProgramFolder();
    // A relative name joined to the program folder; others unchanged.
    DWString ProgramFile(const DWString& name);
    // Resolves the private folder from "PrivateDir" (macros %%AppData%% and
    // %%ProgFolder%%, then %NAME% environment variables) and tests that it
    // can be written. Once set, true without testing again.
    bool HavePrivateDir();
    // A relative name joined to the private folder when there is one;
    // otherwise unchanged.
    DWString PrivateFile(const DWString& name);
    // The private folder's file when it exists, else the program folder's.
    DWString DataFile(const DWString& name);
    const DWString& PrivateFolder() const { return privateFolder_; }

    // Rebuilds the library list from the settings, the default libraries
    // found on disk and the group policy, and all indexes from it.
    void getLibrarySettings();
    // Writes the manager's paths as "LibraryList" and its default as
    // "DefaultLibrary" in section "Indexes".
    void saveLibrarySettings();
    // The registration of a collection's library in one step:
    // getLibrarySettings, the manager's addLibrary, saveLibrarySettings, with
    // the user hive (and the machine hive, when it can be written) locked from
    // the first read to the last write. 0, or -1 when the user hive could not
    // be locked, read or written (the library list is then unchanged).
    int registerLibrary(const DWString& libraryPath);

    // Called through the engine after it wrote an error report.
    virtual void onErrorReport(const char* reportPath);
    void setErrorReportHandler(ErrorReportHandler handler) {
        errorReportHandler_ = std::move(handler);
    }
    static DWString errorReportMessage(const DWString& reportPath);

    // Registry access under the base key: section is a subkey of it.
    // Text: the user's value first, then the machine's; a number value reads
    // as its decimal text. 0, or -1 when neither has it.
    int readText(const char* section, const char* name, DString& out);
    // Numbers: only number values count. 0 or -1.
    int readNumber(const char* section, const char* name, int32_t& out);
    // Sets a text value in the user's hive, then in the machine's; a hive that
    // cannot be written is skipped.
    void writeText(const char* section, const char* name, const char* text);
    // Lists: tokens at commas and blanks, double quotes protecting a token;
    // written with every token quoted, joined by ", ".
    void readList(const char* section, const char* name, DStringList& out);
    void writeList(const char* section, const char* name, const DStringList& list);

    // The settings table and its lookups.
    static std::span<const Setting> settingsTable();
    static const Setting& findSetting(int32_t number);
    DString getSettingText(int32_t number, bool groupPolicy);
    int32_t getSettingNumber(int32_t number);
    char getSettingChar(int32_t number);

    // Deletes the old temporary files at most once a day; now is seconds
    // since 1970.
    void cleanOldTempFiles(int64_t now);

    const DWString& applicationName() const { return applicationName_; }
    const DString& registryBaseKey() const { return registryBaseKey_; }
    CIndexLibraryManager& libraryManager() { return libraryManager_; }
    const CIndexLibrary& allIndexes() const { return allIndexes_; }
    EngineLibrary& engine() { return engine_; }
    const EngineVersion& engineVersion() const { return engineVersion_; }

  private:
    void setUpCrashReport();
    void setUpEngineOptions();
    std::string sectionKey(const char* section) const;
    // Reads and writes that go to the locked documents while registerLibrary
    // holds them.
    Registry::Value readHiveValue(Registry::Hive hive, const std::string& key, const char* name);
    void writeHiveText(Registry::Hive hive, const std::string& key, const char* name,
                       const char* text);

    CIndexLibraryManager libraryManager_;
    CIndexLibrary allIndexes_;
    DWString privateFolder_;
    DWString programFolder_;
    DWString applicationName_;
    DString registryBaseKey_;

    EngineLibrary engine_;
    EngineVersion engineVersion_;
    ErrorReportHandler errorReportHandler_;
    Registry* lockedUser_ = nullptr;
    Registry* lockedMachine_ = nullptr;
};
