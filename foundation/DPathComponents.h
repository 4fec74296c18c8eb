// DPathComponents: a path split into its root and its components. Item 0 is
// the root when the path has one (a drive such as "c:" without its
// separator, or a share such as \\server\share); the other items are the
// components in order, never blank. A path that starts with a single
// separator has no root item and is marked rooted instead. A plain value
// owned by its caller; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/DStringList.h"

class DPathComponents : public DStringList {
  public:
    DPathComponents() = default;
    explicit DPathComponents(const char* path) { Split(path); }

    // Replaces the items with those of path.
    void Split(const char* path);
    // 1 when the path starts with a single separator.
    int32_t Rooted() const { return rooted_; }
    // True when item 0 is a drive or share root.
    bool HasRoot() const { return hasRoot_; }

  private:
    int32_t rooted_ = 0;
    bool hasRoot_ = false;
};
