/*
 * Converts text in a named charset to UTF-8 through iconv, a piece at a time. Open chooses the
 * source charset and clears held bytes; Convert appends converted text and holds back a sequence
 * cut by the end of its input for the next call; Finish drops what is still held, marking it with
 * a blank, and ends the stream. Until an Open succeeds, Convert and Finish do nothing.
 */
#include <iconv.h>

#include <cerrno>

#include "platform/CharsetConverter.h"

namespace {
iconv_t Handle(void* handle) {
    return static_cast<iconv_t>(handle);
}
}  // namespace

CharsetConverter::~CharsetConverter() {
    if (handle_ != nullptr) iconv_close(Handle(handle_));
}

bool CharsetConverter::Open(const char* charset) {
    if (handle_ != nullptr) {
        iconv_close(Handle(handle_));
        handle_ = nullptr;
    }
    // Bytes held for the earlier charset mean nothing under the new one.
    pending_.clear();
    iconv_t h = iconv_open("UTF-8", charset);
    if (h == reinterpret_cast<iconv_t>(-1)) return false;
    handle_ = h;
    return true;
}

void CharsetConverter::Convert(const char* bytes, std::size_t count, std::string& out) {
    if (handle_ == nullptr) return;
    pending_.append(bytes, count);
    char* in = pending_.data();
    std::size_t inLeft = pending_.size();
    char buffer[16384];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // iconv moves in and inLeft past what it took, so the next pass resumes there.
        std::size_t r = iconv(Handle(handle_), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (r != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (errno == EINVAL) break;  // cut sequence: wait for more bytes
        // EILSEQ or anything else: drop one byte and go on.
        out.push_back(' ');
        ++in;
        --inLeft;
    }
    // Only the unconsumed tail stays pending.
    pending_.erase(0, pending_.size() - inLeft);
}

void CharsetConverter::Finish(std::string& out) {
    if (handle_ == nullptr) return;
    if (!pending_.empty()) out.push_back(' ');
    pending_.clear();
    char buffer[256];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // Null input makes iconv write whatever returns it to its initial shift state.
    iconv(Handle(handle_), nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
}
