#pragma once

#include <QString>

// Password hashes of PINs in the platform's format, made with Python's
// hashlib.pbkdf2_hmac("sha256", pin, salt, iterations): few iterations, so
// that checks are quick.
namespace pin_hashes {

inline const QString kAda4821
    = QStringLiteral("pbkdf2_sha256$2$Qm9sdGVk7Salt$VMc7K3FnaYmjxZRZFvRZaQaWkkWcNB2RyzsFj+6YHDE=");
inline const QString kBen730514 = QStringLiteral(
    "pbkdf2_sha256$1000$pY3nS4lt0000$hERrmPY/iE8pCemp9X8ARvKvGj6S97PYDUV5zPLYtsw=");
inline const QString kCy908172635401
    = QStringLiteral("pbkdf2_sha256$3$tw3lv3Digits$Lj+Ei/6ZW8nvttL+9qQrbQ8RBhlBj2GRmrlxOBlVNk0=");
inline const QString kDee246810
    = QStringLiteral("pbkdf2_sha256$2$d33Salt$2uimKZTgdSPKUsIAzoC2qhOehQ7wCUNZ+K4yHJjCV+g=");
inline const QString kEve555123
    = QStringLiteral("pbkdf2_sha256$2$ev3Salt$4GM8V56XTRFiijCXEAJYRxFdwixM6a0HwSp/j9GEY70=");
inline const QString kFay555123
    = QStringLiteral("pbkdf2_sha256$2$fayS4lt$gf0m+NsxlPgSD95qH+Gx4Y+HAScYGJd/gR/CnriIKYM=");

} // namespace pin_hashes
