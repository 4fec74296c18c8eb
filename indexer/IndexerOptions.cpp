#include "indexer/IndexerOptions.h"

#include <xapian.h>

#include <algorithm>
#include <fstream>
#include <sstream>

bool IndexerOptions::LoadNoiseWords(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == ';' || line[start] == '#') continue;
        std::istringstream words(line);
        std::string word;
        while (words >> word) noiseWords.push_back(word);
    }
    return true;
}

namespace {

std::string Field(const char* field, std::size_t size) {
    std::size_t n = 0;
    while (n < size && field[n] != '\0') ++n;
    return std::string(field, n);
}

// The file a record names: as it stands when it holds a folder, else the
// first of folders that has it; "" when none has.
std::string Locate(const std::string& name, const std::vector<std::string>& folders) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return std::ifstream(name) ? name : std::string();
    for (const std::string& folder : folders) {
        std::string path = folder;
        if (!path.empty() && path.back() != '/') path.push_back('/');
        path += name;
        if (std::ifstream(path)) return path;
    }
    return {};
}

}  // namespace

IndexerOptions IndexerOptions::FromEngine(const EngineOptions& engine,
                                          const std::vector<std::string>& folders) {
    IndexerOptions options;
    options.indexNumbers = engine.indexNumbers != 0;
    // Xapian refuses terms beyond 245 bytes; prefixes need a few of them.
    if (engine.maxWordLength > 0)
        options.maxWordLength = static_cast<unsigned>(std::min(engine.maxWordLength, 240));
    std::string noise =
        Locate(Field(engine.noiseWordListFile, sizeof engine.noiseWordListFile), folders);
    if (!noise.empty()) options.LoadNoiseWords(noise);
    std::string rulesName = Field(engine.stemmingRulesFile, sizeof engine.stemmingRulesFile);
    if (rulesName.empty()) {
        options.stemLanguage = "none";
    } else {
        options.stemLanguage = "english";
        std::string rules = Locate(rulesName, folders);
        std::ifstream in(rules);
        std::string word;
        while (in && in >> word) {
            if (word[0] == ';' || word[0] == '#') {
                std::getline(in, word);
                continue;
            }
            try {
                Xapian::Stem probe(word);
                options.stemLanguage = word;
            } catch (const Xapian::Error&) {
                // Not a language name: the rules are for English.
            }
            break;
        }
    }
    return options;
}
