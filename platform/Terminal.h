// Terminal: whether an output stream is a terminal (so a progress line can be
// redrawn in place) and how wide it is. Stateless; any thread may call it.
#pragma once

namespace Terminal {

enum class Stream { Output, Error };

bool IsTerminal(Stream stream);
// Columns of the terminal, or 80 when it does not say.
int Width(Stream stream);

}  // namespace Terminal
