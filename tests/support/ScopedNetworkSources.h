// ScopedNetworkSources: the mount table, share lists and computer name that
// this process opens network paths with (NetworkShares::SetSources), set for
// one test and put back when it goes. MountLine writes one line of a
// mountinfo file for such a table.
#pragma once

#include <string>

#include "platform/NetworkShares.h"

class ScopedNetworkSources {
  public:
    explicit ScopedNetworkSources(const NetworkShares::Sources& sources)
        : previous_(NetworkShares::ProcessSources()) {
        NetworkShares::SetSources(sources);
    }
    ~ScopedNetworkSources() { NetworkShares::SetSources(previous_); }
    ScopedNetworkSources(const ScopedNetworkSources&) = delete;
    ScopedNetworkSources& operator=(const ScopedNetworkSources&) = delete;

  private:
    NetworkShares::Sources previous_;
};

// A mountinfo line mounting source (of file system type) on mountPoint, which
// must hold no space.
inline std::string MountLine(int id, const std::string& mountPoint, const std::string& type,
                             const std::string& source) {
    return std::to_string(id) + " 1 0:" + std::to_string(id) + " / " + mountPoint +
           " rw,relatime - " + type + " " + source + " rw\n";
}
