// AppProfile: the application's own profile store, the values its dialogs
// keep between runs. They live in the user's hive under
// "Software\<registry key>\<application name>\<section>": strings as string
// values, integers as 32-bit number values. A value of the other type reads
// as missing. Owned by the application object; any thread may call it, since
// every call reads or writes the hive file whole.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/DWString.h"

class AppProfile {
  public:
    AppProfile(const char16_t* registryKey, const char16_t* applicationName);

    void SetRegistryKey(const char16_t* registryKey);
    const DWString& RegistryKey() const { return registryKey_; }
    const DWString& ApplicationName() const { return applicationName_; }

    // The string value, or defaultValue (null reads as "") when missing.
    DWString GetProfileStringW(const char16_t* section, const char16_t* entry,
                               const char16_t* defaultValue = nullptr) const;
    // The number value, or defaultValue when missing.
    uint32_t GetProfileIntW(const char16_t* section, const char16_t* entry,
                            int32_t defaultValue) const;
    // Sets the string value; a null value deletes the entry. False when the
    // hive cannot be written.
    bool WriteProfileStringW(const char16_t* section, const char16_t* entry, const char16_t* value);
    bool WriteProfileInt(const char16_t* section, const char16_t* entry, int32_t value);

  private:
    std::string SectionKey(const char16_t* section) const;

    DWString registryKey_;
    DWString applicationName_;
};
