#pragma once

#include <QByteArray>
#include <QString>

// Whether `pin` matches `encoded`, the platform's password hash of it:
// "pbkdf2_sha256$<iterations>$<salt>$<Base64 key>", PBKDF2 with HMAC-SHA-256
// over the PIN's and the salt's UTF-8 bytes. A malformed hash, and one of
// more than kMaxIterations rounds (a stored hash could otherwise hold the
// hashing pool for hours), answers false. Pure and synchronous: it takes as
// long as its iterations, so the UI thread never calls it.
bool verifyDjangoPassword(const QString &encoded, const QString &pin);

inline constexpr qint64 kMaxDjangoPasswordIterations = 5'000'000;

// PBKDF2-HMAC-SHA-256 (RFC 8018) of `keyLength` bytes.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                        int keyLength);

// Overwrites `secret` where it lies (or a copy of its own, while another
// holds the text too) and empties it: a PIN does not linger in freed memory.
void wipeSecret(QString &secret);
