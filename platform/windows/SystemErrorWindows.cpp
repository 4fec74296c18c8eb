#include <cerrno>
#include <system_error>

#include "platform/SystemError.h"

// The Windows layer hands its callers the C library's error numbers (Wide
// translates every Win32 error into one where the call fails), so a code
// here is an errno value and its text is the C library's description.

SystemError::SystemError(int code) : code_(code) {
    // The description is taken now: the caller may keep the value long after
    // the call that failed.
    if (code_ != 0) text_ = std::generic_category().message(code_);
}

SystemError SystemError::Last() {
    // A failing call that left no cause behind still failed.
    return SystemError(errno != 0 ? errno : EIO);
}

SystemError SystemError::FromCode(int code) {
    return SystemError(code);
}

SystemError SystemError::Of(Cause cause) {
    switch (cause) {
        case Cause::None:
            return SystemError();
        case Cause::NotFound:
            return SystemError(ENOENT);
        case Cause::NoSpace:
            return SystemError(ENOSPC);
        case Cause::InvalidArgument:
            return SystemError(EINVAL);
        case Cause::TooLarge:
            return SystemError(EFBIG);
        case Cause::InputOutput:
        case Cause::Other:
            break;
    }
    return SystemError(EIO);
}

SystemError::Cause SystemError::GetCause() const {
    switch (code_) {
        case 0:
            return Cause::None;
        case ENOENT:
            return Cause::NotFound;
        case ENOSPC:
            return Cause::NoSpace;
        case EIO:
            return Cause::InputOutput;
        case EINVAL:
            return Cause::InvalidArgument;
        case EFBIG:
            return Cause::TooLarge;
        default:
            return Cause::Other;
    }
}

void SystemError::MakeLast() const {
    errno = code_;
}
