#pragma once
// Text between the core (UTF-8 std::string) and Qt (QString), for every window of the program.

#include <QString>

#include <string>
#include <string_view>

namespace qv::app {

inline QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline QString q(const char* s) { return QString::fromUtf8(s); }
inline std::string s8(const QString& s) { return s.toStdString(); }

}  // namespace qv::app
