/*
 * Checks a PIN against a stored PBKDF2 hash by deriving a key from the PIN with the hash's own
 * salt, rounds and key length, then comparing the two keys. The algorithm, the rounds and the
 * stored key are checked before the costly derivation starts, and the PIN bytes and derived key
 * made for it are wiped after the comparison.
 */
#include "app/kiosk/pin/django_password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <QList>

#include <algorithm>

namespace {

// Every byte pair is compared, so the time taken tells nothing of where
// the keys differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // A differing bit stays set through the OR: 0x41 against 0x43 leaves 0x02, whatever the later
    // bytes are.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// A decimal count of ASCII digits alone.
qint64 iterationsOf(const QString &text)
{
    // Ten digits reach at most 9,999,999,999, which fits a qint64. An answer of 0 stands for an
    // unusable count, which the caller refuses.
    if (text.isEmpty() || text.size() > 10)
        return 0;
    qint64 count = 0;
    for (const QChar digit : text) {
        if (digit < u'0' || digit > u'9')
            return 0;
        count = count * 10 + (digit.unicode() - u'0');
    }
    return count;
}

// Wipes a copy of a secret before its memory goes back.
void wipe(QByteArray &secret)
{
    // Unlike a plain fill just before the memory is freed, OPENSSL_cleanse is not optimised away.
    if (!secret.isEmpty())
        OPENSSL_cleanse(secret.data(), size_t(secret.size()));
}

} // namespace

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                        int keyLength)
{
    QByteArray key(keyLength, Qt::Uninitialized);
    const int done = PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                       reinterpret_cast<const unsigned char *>(salt.constData()),
                                       int(salt.size()), iterations, EVP_sha256(), keyLength,
                                       reinterpret_cast<unsigned char *>(key.data()));
    if (done != 1)
        return {};
    return key;
}

bool verifyDjangoPassword(const QString &encoded, const QString &pin)
{
    const QList<QStringView> parts = QStringView(encoded).split(u'$');
    if (parts.size() != 4 || parts[0] != u"pbkdf2_sha256")
        return false;
    const qint64 iterations = iterationsOf(parts[1].toString());
    // The upper bound also keeps the later cast to int lossless.
    if (iterations <= 0 || iterations > kMaxDjangoPasswordIterations)
        return false;
    const QByteArray::FromBase64Result stored = QByteArray::fromBase64Encoding(
        parts[3].toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // An empty key must not pass: a failed derivation returns an empty array too, and the two
    // would compare equal.
    if (!stored || stored.decoded.isEmpty())
        return false;

    QByteArray password = pin.toUtf8();
    QByteArray derived
        = pbkdf2Sha256(password, parts[2].toUtf8(), int(iterations), int(stored.decoded.size()));
    const bool matches = constantTimeEquals(derived, stored.decoded);
    wipe(password);
    wipe(derived);
    return matches;
}

void wipeSecret(QString &secret)
{
    if (!secret.isEmpty())
        std::fill(secret.data(), secret.data() + secret.size(), QChar(u'\0'));
    secret.clear();
}
