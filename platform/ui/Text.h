#pragma once
// The system's texts are single-byte strings, as its files store them (the degree sign is
// the one byte 248 of the settings); widgets and the canvas convert them here, one way for
// the whole program.
#include <QString>

#include <string>

namespace platform {

inline QString ToQString(const std::string& s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string FromQString(const QString& q) {
  QByteArray b = q.toLatin1();
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Message texts break their lines with CR (as the files store them) or CR LF.
inline QString ToQDisplayText(const std::string& s) {
  QString q = ToQString(s);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return q;
}

} // namespace platform
