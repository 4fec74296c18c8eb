#include "indexer/EngineSettings.h"

#include <string>
#include <vector>

#include "engine/EngineOptions.h"
#include "environment/WendrakeApp.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"

IndexerOptions EngineSettings::Load() {
    // A settings object of our own: construction does no registry or file
    // work, and only the lookups below are asked of it.
    WendrakeApp settings(u"wdIndexerW");
    EngineOptions engine = EngineOptions::Defaults();
    EngineOptions::SetText(engine.noiseWordListFile, sizeof engine.noiseWordListFile,
                           settings.getSettingText(4, false).c_str());
    engine.indexNumbers = settings.getSettingNumber(5);
    engine.maxWordLength = settings.getSettingNumber(6);
    std::string stemming = settings.DataFile(DWString(u"stemming.dat")).ToUtf8().str();
    if (!FileSystem::Exists(stemming.c_str())) stemming.clear();
    EngineOptions::SetText(engine.stemmingRulesFile, sizeof engine.stemmingRulesFile,
                           stemming.c_str());

    std::vector<std::string> folders;
    if (settings.HavePrivateDir()) folders.push_back(settings.PrivateFolder().ToUtf8().str());
    folders.push_back(settings.ProgramFolder().ToUtf8().str());
    IndexerOptions options = IndexerOptions::FromEngine(engine, folders);
    // Indexes hold the text of files their owner could read; others may
    // search them only when the user asks for it, per user or per machine.
    const std::string key = "software\\Wendrake Corp.\\Wendrake\\Settings";
    for (Registry::Hive hive : {Registry::Hive::CurrentUser, Registry::Hive::LocalMachine}) {
        Registry::Value shared = Registry::Read(hive, key, "IndexesReadableByAll");
        if (shared.type == Registry::Type::Dword) {
            options.privateIndexes = shared.number == 0;
            break;
        }
    }
    return options;
}
