// QtText: text crossing between the widgets (QString, UTF-16) and the
// system's own strings (DWString UTF-16, DString UTF-8). UTF-16 is copied
// code unit for code unit, so a file name with bytes that are not valid
// UTF-8 (carried as lone surrogates) survives a trip through a widget and
// back unchanged. Any thread; no state.
#pragma once

#include <QString>
#include <string>

#include "foundation/DString.h"
#include "foundation/DWString.h"

inline QString ToQString(const DWString& text) {
    return QString::fromUtf16(text.c_str(), static_cast<qsizetype>(text.Length()));
}
inline QString ToQString(const DString& utf8) {
    return ToQString(DWString(utf8));
}
inline QString Utf8ToQString(const std::string& utf8) {
    return ToQString(DWString(utf8.c_str(), static_cast<int32_t>(utf8.size())));
}
inline DWString ToDWString(const QString& text) {
    return DWString(reinterpret_cast<const char16_t*>(text.utf16()),
                    static_cast<int32_t>(text.size()));
}
inline DString ToDString(const QString& text) {
    return ToDWString(text).ToUtf8();
}
inline std::string ToUtf8String(const QString& text) {
    return ToDString(text).str();
}
