/*
 * Decodes Base64 text strictly and checks detached Ed25519 signatures with libsodium. Decoding
 * says nothing about length, so the code that uses the bytes has to check their size.
 */
#include "host/updater/update_signature.h"

#include <sodium.h>

namespace {

bool isBase64Letter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')
        || c == QLatin1Char('/');
}

} // namespace

std::optional<QByteArray> decodeStrictBase64(const QString &text)
{
    // Empty text passes and decodes to an empty array, not to none.
    if (text.size() % 4 != 0)
        return std::nullopt;
    // At most two "=" close the text; any other "=" fails the letter check.
    qsizetype letters = text.size();
    // "AB==" leaves 2 letters to check. "A===" also stops at 2, and its "=" in second place then
    // fails.
    while (letters > 0 && text.size() - letters < 2 && text.at(letters - 1) == QLatin1Char('='))
        --letters;
    for (qsizetype i = 0; i < letters; ++i) {
        if (!isBase64Letter(text.at(i)))
            return std::nullopt;
    }
    auto decoded
        = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

bool verifyEd25519Signature(QByteArrayView data, QByteArrayView signature, QByteArrayView publicKey)
{
    // libsodium takes the signature and key as bare pointers and reads a fixed number of bytes, so
    // a shorter array would be read past its end.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // A repeated call returns 1 and does no harm; only a negative result is a failure.
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.data()),
                                       reinterpret_cast<const unsigned char *>(data.data()),
                                       static_cast<unsigned long long>(data.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.data()))
        == 0;
}
