// NumberFormat: large numbers grouped in threes for the progress and size
// displays. Stateless; any thread.
#pragma once

#include <cstdint>

#include "foundation/DString.h"

// Appends n with separator between groups of three digits: 1234567 gives
// "1,234,567", -5000 gives "-5,000", 0 gives "0". A null separator counts as
// "".
void AppendWithThousands(DString& text, int32_t n, const char* separator = ",");
