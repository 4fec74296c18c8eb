/*
 * Split turns every separator into a backslash and lets Root find any drive or share prefix. It
 * stores that prefix, without its trailing separator, as item 0, then splits the rest at
 * backslashes into the following items.
 */
#include "foundation/DPathComponents.h"

#include <cstring>

#include "foundation/PathUtils.h"

void DPathComponents::Split(const char* path) {
    Clear();
    rooted_ = 0;
    hasRoot_ = false;
    DString copy(path);
    ReplaceSeparators(copy, '\\');
    DString root;
    Root(copy.c_str(), root);
    // The root is a prefix of the path, except "c:\" made from a bare "c:".
    int32_t consumed = root.Length() <= copy.Length() &&
                               std::strncmp(copy.c_str(), root.c_str(), root.Length()) == 0
                           ? root.Length()
                           : copy.Length();
    if (root.Length() > 0 && root[root.Length() - 1] == '\\') root.Truncate(root.Length() - 1);
    if (!root.IsBlank()) {
        Add(root);
        hasRoot_ = true;
    } else if (consumed > 0) {
        rooted_ = 1;
    }
    SplitAtChar(copy.c_str() + consumed, '\\', false);
}
