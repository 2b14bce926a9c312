#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Decodes standard Base64 with its padding and nothing else in the text (no
// spaces, line breaks or URL-safe letters); none otherwise.
std::optional<QByteArray> decodeStrictBase64(const QString &text);

// Whether `signature` (64 bytes) is a valid Ed25519 signature of `data` by
// the holder of `publicKey` (32 bytes). False for keys or signatures of the
// wrong size and when the crypto library cannot start.
bool verifyEd25519Signature(QByteArrayView data, QByteArrayView signature,
                            QByteArrayView publicKey);
