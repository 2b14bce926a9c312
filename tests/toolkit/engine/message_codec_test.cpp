/*
 * Holds the codec to one contract from three directions: what `encode()` and `copy()` refuse, what
 * `decode()` rejects, and that a copy equals a full trip through the bytes. Most checks are
 * table-driven: a parameter struct carries a name and an input, a `TEST_P` body runs on it, and
 * the lambda at the end of the table turns the name into the test's suffix. Refusals surface as
 * `std::invalid_argument` on each path. The depth test ties the three operations to one shared
 * nesting limit.
 */
#include "toolkit/engine/message_codec.h"

#include <QDateTime>
#include <QPoint>
#include <QUrl>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace {

// One value the codec must refuse. `kind` is the piece of text that the error message has to
// contain, not the whole message.
struct Unsupported
{
    const char *name;
    QVariant value;
    const char *kind;
};

class MessageCodecRefuses : public testing::TestWithParam<Unsupported>
{
};

TEST_P(MessageCodecRefuses, encodingNamesTheKind)
{
    // A try block instead of `EXPECT_THROW`, because the message is inspected as well as the type.
    // `FAIL()` returns from the test, so an `encode()` that succeeds is reported; an exception of
    // another type leaves the body and GoogleTest reports that too.
    try {
        MessageCodec::encode(GetParam().value);
        FAIL() << "encoded a value it cannot carry";
    } catch (const std::invalid_argument &error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().kind), std::string::npos)
            << error.what();
    }
}

// `copy()` produces no bytes, yet it has to refuse the same values as `encode()` with a message
// that names the same kind.
TEST_P(MessageCodecRefuses, copyingNamesTheKind)
{
    try {
        MessageCodec::copy(GetParam().value);
        FAIL() << "copied a value it cannot carry";
    } catch (const std::invalid_argument &error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().kind), std::string::npos)
            << error.what();
    }
}

// The two `inside` rows put the bad value one level down, and the message must name the inner
// kind, not the container. `insideMap` holds a null `QDateTime`, so the refusal goes by type and
// not by content. `unsignedPastInt64` is 2^64-1: its type is not the problem, its size is, so the
// message has to name the bound 2^63-1. Names must be unique and alphanumeric to be valid
// GoogleTest suffixes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageCodecRefuses,
    testing::Values(
        Unsupported {"dateTime", QDateTime::currentDateTimeUtc(), "QDateTime"},
        Unsupported {"url", QUrl(QStringLiteral("https://example.org")), "QUrl"},
        Unsupported {"insideList", QVariantList {1, QPoint(1, 2)}, "QPoint"},
        Unsupported {"insideMap", QVariantMap {{QStringLiteral("at"), QDateTime()}}, "QDateTime"},
        Unsupported {"hash", QVariantHash {{QStringLiteral("a"), 1}}, "QVariantHash"},
        Unsupported {"unsignedPastInt64", QVariant::fromValue(std::numeric_limits<quint64>::max()),
                     "2^63-1"}),
    [](const auto &info) { return std::string(info.param.name); });

struct Copied
{
    const char *name;
    QVariant value;
};

class MessageCodecCopy : public testing::TestWithParam<Copied>
{
};

// A copy is what crossing the bytes gives, down to each kind and to null
// versus empty texts and arrays.
void expectSame(const QVariant &copy, const QVariant &decoded)
{
    // Checked first because the branches below convert both sides by the type of `decoded`. A
    // fatal assertion returns only from this call, so an enclosing list or map loop still goes on
    // to its next item.
    ASSERT_EQ(copy.typeId(), decoded.typeId()) << copy.typeName() << " " << decoded.typeName();
    switch (decoded.typeId()) {
    case QMetaType::QString:
        EXPECT_EQ(copy.toString(), decoded.toString());
        // Qt's `==` treats a null and an empty string as equal, so the difference needs its own
        // check; the byte array case does the same.
        EXPECT_EQ(copy.toString().isNull(), decoded.toString().isNull());
        return;
    case QMetaType::QByteArray:
        EXPECT_EQ(copy.toByteArray(), decoded.toByteArray());
        EXPECT_EQ(copy.toByteArray().isNull(), decoded.toByteArray().isNull());
        return;
    case QMetaType::QVariantList: {
        const QVariantList copied = copy.toList();
        const QVariantList expected = decoded.toList();
        // Must be fatal: the loop indexes `copied` with positions taken from `expected`.
        ASSERT_EQ(copied.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            expectSame(copied.at(i), expected.at(i));
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap copied = copy.toMap();
        const QVariantMap expected = decoded.toMap();
        // `QVariantMap` keeps its keys sorted, so equal key lists mean equal key sets. Without
        // this, `copied.value()` would quietly return an invalid variant for a missing key.
        ASSERT_EQ(copied.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            expectSame(copied.value(it.key()), it.value());
        return;
    }
    default:
        // Plain equality is enough for scalars here, since the type ids already matched.
        EXPECT_EQ(copy, decoded);
    }
}

TEST_P(MessageCodecCopy, givesWhatTheBytesGive)
{
    const QVariant value = GetParam().value;
    expectSame(MessageCodec::copy(value), MessageCodec::decode(MessageCodec::encode(value)));
}

INSTANTIATE_TEST_SUITE_P(
    Values, MessageCodecCopy,
    testing::Values(Copied {"null", QVariant()}, Copied {"nullptr", QVariant::fromValue(nullptr)},
                    Copied {"int", 7}, Copied {"unsigned", QVariant::fromValue(7u)},
                    Copied {"int64", QVariant::fromValue(qint64(-5))}, Copied {"float", 1.5f},
                    Copied {"double", -0.0}, Copied {"ascii", QStringLiteral("viewId")},
                    Copied {"accents", QStringLiteral("Fahrzeugübersicht")},
                    Copied {"astral", QString::fromUtf8("road \xF0\x9F\x9A\x9A")},
                    Copied {"loneSurrogate", QString(QChar(0xD800))},
                    Copied {"byteOrderMark", QString(QChar(0xFEFF)) + QStringLiteral("x")},
                    Copied {"emptyText", QStringLiteral("")}, Copied {"nullText", QString()},
                    Copied {"bytes", QByteArray("\0\1\2", 3)},
                    Copied {"emptyBytes", QByteArray("")}, Copied {"nullBytes", QByteArray()},
                    Copied {"stringList", QStringList {QStringLiteral("a"), QString()}},
                    Copied {"nested",
                            QVariantList {
                                QVariantMap {{QStringLiteral("id"), 1},
                                             {QStringLiteral("at"), QVariantList {1.5, true}},
                                             {QString(QChar(0xD800)), QStringLiteral("x")}}}}),
    [](const auto &info) { return std::string(info.param.name); });

struct Malformed
{
    const char *name;
    QByteArray bytes;
};

// `depth` lists, each holding the next, around a null: as bytes, so that
// nothing needs to build the value first.
QByteArray nestedLists(int depth)
{
    // Each level adds the same five bytes and the innermost null adds one: depth 2 gives 2 * 5 + 1
    // = 11 bytes. The explicit lengths are needed because the literals contain zero bytes.
    QByteArray bytes;
    for (int i = 0; i < depth; ++i)
        bytes.append("\x07\x00\x00\x00\x01", 5);
    return bytes + QByteArray("\x00", 1);
}

// The same shape as `nestedLists()`, as a value: depth 0 is a null variant, and each pass wraps
// the previous result in a one-item list.
QVariant nestedValue(int depth)
{
    QVariant value;
    for (int i = 0; i < depth; ++i)
        value = QVariantList {value};
    return value;
}

// Starts from a valid encoding, so the missing tail is the only thing wrong with the message.
QByteArray truncated(const QVariant &value, int dropped)
{
    QByteArray bytes = MessageCodec::encode(value);
    bytes.chop(dropped);
    return bytes;
}

class MessageCodecRejects : public testing::TestWithParam<Malformed>
{
};

TEST_P(MessageCodecRejects, malformedBytes)
{
    EXPECT_THROW(MessageCodec::decode(GetParam().bytes), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, MessageCodecRejects,
    testing::Values(Malformed {"empty", QByteArray()},
                    Malformed {"unknownTag", QByteArray("\x7f", 1)},
                    Malformed {"cutString", truncated(QStringLiteral("hello"), 2)},
                    Malformed {"cutInteger", truncated(qint64(1) << 40, 1)},
                    Malformed {"cutList", truncated(QVariantList {1, 2, 3}, 9)},
                    Malformed {"trailingBytes", MessageCodec::encode(true) + '\x00'},
                    // Would exhaust the stack of a decoder that recursed without a limit.
                    Malformed {"nestedTooDeep", nestedLists(100000)},
                    // A list that claims four billion items in a five-byte message.
                    Malformed {"countBeyondEnd", QByteArray("\x07\xff\xff\xff\xff", 5)},
                    // A map whose key is an integer.
                    Malformed {"nonStringKey",
                               QByteArray("\x08\x00\x00\x00\x01\x03", 6) + QByteArray(8, '\0')
                                   + QByteArray("\x00", 1)}),
    [](const auto &info) { return std::string(info.param.name); });

// 512 levels pass and 513 fail for `encode()`, `decode()` and `copy()` alike. If the limits
// drifted apart, one side could write a message that the other refuses, or a copy could succeed
// where the bytes would not. The first check also pins `nestedLists()` to the real encoding, so
// the later checks test depth and not a malformed message.
TEST(MessageCodecDepth, carriesValuesUpToTheLimitAndRefusesDeeperOnes)
{
    EXPECT_EQ(MessageCodec::encode(nestedValue(512)), nestedLists(512));
    EXPECT_NO_THROW(MessageCodec::decode(nestedLists(512)));
    EXPECT_THROW(MessageCodec::decode(nestedLists(513)), std::invalid_argument);
    EXPECT_THROW(MessageCodec::encode(nestedValue(513)), std::invalid_argument);
    EXPECT_NO_THROW(MessageCodec::copy(nestedValue(512)));
    EXPECT_THROW(MessageCodec::copy(nestedValue(513)), std::invalid_argument);
}

} // namespace
