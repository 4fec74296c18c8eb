// SystemError: a failed call into the operating system, kept as a value:
// the system's error code and its description, both taken where the call
// failed, so a later call cannot overwrite the cause that a report names.
//
// A platform function that fails returns -1 (or an invalid handle) and
// leaves its cause for SystemError::Last(), which the caller takes at once,
// before any other platform call; from there the value travels as far as it
// must. Nothing above the platform reads the system's error variable or asks
// it for a description. A plain value; any thread may make and copy one (the
// last error is the calling thread's own).
#pragma once

#include <string>

class SystemError {
  public:
    // The causes that code above the platform tells apart or reports itself.
    enum class Cause { None, NotFound, NoSpace, InputOutput, InvalidArgument, TooLarge, Other };

    // No error.
    SystemError() = default;

    // The cause of the calling thread's last failed platform call.
    static SystemError Last();
    // The error the system reports with this code; no error for code 0.
    static SystemError FromCode(int code);
    // The system's error of that cause; no error for Cause::None. Other is
    // an unspecified failure (reported as an input/output error).
    static SystemError Of(Cause cause);

    bool Failed() const { return code_ != 0; }
    // The system's own code, as a Part that keeps an operating-system error
    // code stores it; 0 when there is no error.
    int Code() const { return code_; }
    Cause GetCause() const;
    bool IsNotFound() const { return GetCause() == Cause::NotFound; }
    // The system's description of the error, e.g. "No such file or
    // directory"; empty when there is no error.
    const std::string& Text() const { return text_; }

    // Makes this error the calling thread's last one, as Last() reads it:
    // for classes whose own contract hands their error on that way too.
    void MakeLast() const;

  private:
    explicit SystemError(int code);

    int code_ = 0;
    std::string text_;
};
