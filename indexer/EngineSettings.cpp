#include "indexer/EngineSettings.h"

#include <string>

#include "platform/Registry.h"

namespace {

constexpr const char* kSettingsKey = "Software\\Wendrake Corp.\\Wendrake\\Settings";

Registry::Value ReadSetting(const char* name, Registry::Type type) {
    for (Registry::Hive hive : {Registry::Hive::CurrentUser, Registry::Hive::LocalMachine}) {
        Registry::Value value = Registry::Read(hive, kSettingsKey, name);
        if (value.type == type && (type != Registry::Type::String || !value.text.empty()))
            return value;
    }
    return {};
}

}  // namespace

EngineOptions EngineSettings::Read() {
    EngineOptions options = EngineOptions::Defaults();
    Registry::Value noise = ReadSetting("NoiseWordList", Registry::Type::String);
    if (noise.type == Registry::Type::String)
        EngineOptions::SetText(options.noiseWordListFile, sizeof options.noiseWordListFile,
                               noise.text.c_str());
    Registry::Value numbers = ReadSetting("IndexNumbers", Registry::Type::Dword);
    if (numbers.type == Registry::Type::Dword)
        options.indexNumbers = static_cast<int32_t>(numbers.number);
    Registry::Value length = ReadSetting("MaxWordLength", Registry::Type::Dword);
    if (length.type == Registry::Type::Dword)
        options.maxWordLength = static_cast<int32_t>(length.number);
    return options;
}
