// EngineSettings: the engine options record as this indexer process sees
// it: the record's defaults with the product settings that concern indexing
// ("NoiseWordList", "IndexNumbers", "MaxWordLength" under the product's
// "Settings" key, the current user's hive first, then the machine's) laid
// over them. Stateless; any thread.
#pragma once

#include "engine/EngineOptions.h"

class EngineSettings {
  public:
    static EngineOptions Read();
};
