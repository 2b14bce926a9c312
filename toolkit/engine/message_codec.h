#pragma once

#include <QByteArray>
#include <QVariant>

// The standard message codec: the one binary form in which values cross a
// method channel, so that the two sides never share an object.
//
// It carries null (an invalid QVariant or std::nullptr_t), bool, integers
// (every integer kind arrives as qint64), double (float widens to double),
// QString, QByteArray, QVariantList (a QStringList arrives as a list of
// strings) and QVariantMap, with lists and maps nested at most 512 deep.
// Anything else is refused when it is encoded, so an unsupported value fails
// at the caller rather than somewhere downstream.
class MessageCodec
{
public:
    // Throws std::invalid_argument naming the kind when `value` holds, at any
    // depth, a kind the codec cannot carry, or when it nests too deep.
    static QByteArray encode(const QVariant &value);

    // Throws std::invalid_argument when `bytes` is not exactly one encoded
    // value, or nests deeper than the codec carries.
    static QVariant decode(const QByteArray &bytes);

    // The value decode(encode(value)) gives, and the same refusals, without
    // the bytes: what is already in the codec's own forms (qint64, double,
    // bool, texts of the Basic Multilingual Plane below the surrogates,
    // byte arrays, lists and maps of these) comes back implicitly shared,
    // which Qt's copy-on-write makes a copy of its own at the first write;
    // anything else goes through the bytes. Texts and byte arrays made over
    // borrowed storage (fromRawData) must outlive the copy.
    static QVariant copy(const QVariant &value);

    // Whether `value` is an integer or a floating-point number: a number read
    // from a channel may arrive as either.
    static bool isNumber(const QVariant &value);
};
