#pragma once
// The system's texts are single-byte strings, as its files store them (the degree sign is
// the one byte 248 of the settings); widgets and the canvas convert them here, one way for
// the whole program.
#include <QString>

#include <string>

namespace platform {

// The byte the system's texts hold for the degree sign, and what the user sees for it.
inline constexpr char16_t StoredDegree = 248;
inline constexpr char16_t ShownDegree = 0x00B0;

inline QString ToQString(const std::string& s) {
  QString q = QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
  q.replace(QChar(StoredDegree), QChar(ShownDegree));
  return q;
}

inline std::string FromQString(const QString& q) {
  QString stored = q;
  stored.replace(QChar(ShownDegree), QChar(StoredDegree));
  QByteArray b = stored.toLatin1();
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
