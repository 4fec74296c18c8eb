// DArrayAsVector: the growable array behind the system's lists. Growth is
// to the larger of the wanted size and twice the old capacity; with the fill
// flag set, new slots (and cleared ones) get the fill value. Header-only
// template; one owner at a time.
#pragma once

#include <cstdint>
