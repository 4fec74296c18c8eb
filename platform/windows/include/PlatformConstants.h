// PlatformConstants: the few facts about the target system that headers of
// the platform layer need at compile time. CMake puts the folder of the
// target system's copy on the include path.
#pragma once

namespace PlatformConstants {

// What program file names end in.
inline constexpr const char* kExecutableSuffix = ".exe";

}  // namespace PlatformConstants
