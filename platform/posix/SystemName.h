// SystemName: the name a path has for the system calls. A network path
// (\\server\share\rest) becomes the local path of the mount or shared folder
// that serves it (NetworkShares::LocalPath); any other path is passed on as
// it is, without a copy, after a look at its first two characters.
#pragma once

#include <string>

#include "platform/NetworkShares.h"

class SystemName {
  public:
    explicit SystemName(const char* path) : name_(path) {
        if (NetworkShares::IsNetworkPath(path)) {
            name_ = NetworkShares::LocalPath(path, local_) == 0 ? local_.c_str() : nullptr;
        }
    }
    SystemName(const SystemName&) = delete;
    SystemName& operator=(const SystemName&) = delete;

    // nullptr for a network path that nothing serves, errno telling why.
    const char* get() const { return name_; }

  private:
    const char* name_;
    std::string local_;
};
