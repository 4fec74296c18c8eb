// EngineOptions: the options record of the search engine, 6,988 bytes,
// little-endian, every byte not named here zero. The settings object fills it
// at start-up and hands it to the engine (EngineLibrary); the indexer reads the
// options it can apply from there. Strings are NUL-terminated UTF-8 within
// their fields. A plain value: copy it freely; no thread rules of its own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

struct EngineOptions {
    uint32_t recordSize;  // 6988
    int32_t binaryFilesMode;
    uint8_t reserved8[256];
    int32_t hyphenMode;
    char alphabetFile[512];
    int32_t indexNumbers;
    char noiseWordListFile[512];
    char stemmingRulesFile[512];
    int32_t maxWordsToRetrieve;
    int32_t maxStoredFieldSize;
    int32_t titleSize;
    char xmlIgnoreTags[512];
    int32_t maxWordLength;
    char fileSegmentationRules[512];
    char fieldDefinitions[512];
    char thesaurus[512];
    uint8_t reserved3872[1032];
    char booleanConnectors[512];
    char fileTypeTable[512];
    uint8_t reserved5928[20];
    char macros[512];
    char macroChar;
    char fuzzyChar;
    char phonicChar;
    char stemmingChar;
    char synonymChar;
    char weightChar;
    char matchDigitChar;
    uint8_t reserved6467;
    int32_t fieldFlags;
    uint8_t unicodeFilterRanges[256];  // one byte per range 0..255, 1 = selected
    int32_t unicodeFilterBlockSize;
    int32_t unicodeFilterFlags;
    uint8_t reserved6736[252];

    static constexpr uint32_t kSize = 6988;

    // The record as it stands before the engine is asked for its options.
    static EngineOptions Defaults();
    // Copies text into a field of `size` bytes, cut to fit and NUL-terminated.
    static void SetText(char* field, size_t size, const char* text);
};

static_assert(std::endian::native == std::endian::little, "the record is little-endian");
static_assert(sizeof(EngineOptions) == EngineOptions::kSize);
static_assert(offsetof(EngineOptions, recordSize) == 0);
static_assert(offsetof(EngineOptions, binaryFilesMode) == 4);
static_assert(offsetof(EngineOptions, hyphenMode) == 264);
static_assert(offsetof(EngineOptions, alphabetFile) == 268);
static_assert(offsetof(EngineOptions, indexNumbers) == 780);
static_assert(offsetof(EngineOptions, noiseWordListFile) == 784);
static_assert(offsetof(EngineOptions, stemmingRulesFile) == 1296);
static_assert(offsetof(EngineOptions, maxWordsToRetrieve) == 1808);
static_assert(offsetof(EngineOptions, maxStoredFieldSize) == 1812);
static_assert(offsetof(EngineOptions, titleSize) == 1816);
static_assert(offsetof(EngineOptions, xmlIgnoreTags) == 1820);
static_assert(offsetof(EngineOptions, maxWordLength) == 2332);
static_assert(offsetof(EngineOptions, fileSegmentationRules) == 2336);
static_assert(offsetof(EngineOptions, fieldDefinitions) == 2848);
static_assert(offsetof(EngineOptions, thesaurus) == 3360);
static_assert(offsetof(EngineOptions, booleanConnectors) == 4904);
static_assert(offsetof(EngineOptions, fileTypeTable) == 5416);
static_assert(offsetof(EngineOptions, macros) == 5948);
static_assert(offsetof(EngineOptions, macroChar) == 6460);
static_assert(offsetof(EngineOptions, fuzzyChar) == 6461);
static_assert(offsetof(EngineOptions, phonicChar) == 6462);
static_assert(offsetof(EngineOptions, stemmingChar) == 6463);
static_assert(offsetof(EngineOptions, synonymChar) == 6464);
static_assert(offsetof(EngineOptions, weightChar) == 6465);
static_assert(offsetof(EngineOptions, matchDigitChar) == 6466);
static_assert(offsetof(EngineOptions, fieldFlags) == 6468);
static_assert(offsetof(EngineOptions, unicodeFilterRanges) == 6472);
static_assert(offsetof(EngineOptions, unicodeFilterBlockSize) == 6728);
static_assert(offsetof(EngineOptions, unicodeFilterFlags) == 6732);
