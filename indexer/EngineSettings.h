// EngineSettings: the engine options as this indexer process applies them,
// read the way the product's settings object fills the engine options record:
// the noise word list ("NoiseWordList"), whether numbers are indexed
// ("IndexNumbers"), the maximum word length ("MaxWordLength") from the
// product settings (the current user's hive first, then the machine's), and
// the stemming rules data file "stemming.dat" from the private folder, else
// the program folder. Relative file names are looked for in those folders
// too. Stateless; call from the main thread at start-up.
#pragma once

#include "indexer/IndexerOptions.h"

class EngineSettings {
  public:
    static IndexerOptions Load();
};
