#pragma once

// Conversions between the UTF-8 texts of the API and Qt's strings; internal to platform/.
#include <QString>
#include <string>

namespace platform {

inline QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string us(const QString& s) {
    return s.toUtf8().toStdString();
}

}  // namespace platform
