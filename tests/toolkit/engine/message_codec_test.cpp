#include "toolkit/engine/message_codec.h"

#include <QDateTime>
#include <QPoint>
#include <QUrl>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace {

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
    try {
        MessageCodec::encode(GetParam().value);
        FAIL() << "encoded a value it cannot carry";
    } catch (const std::invalid_argument &error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().kind), std::string::npos)
            << error.what();
    }
}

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

struct Malformed
{
    const char *name;
    QByteArray bytes;
};

// `depth` lists, each holding the next, around a null: as bytes, so that
// nothing needs to build the value first.
QByteArray nestedLists(int depth)
{
    QByteArray bytes;
    for (int i = 0; i < depth; ++i)
        bytes.append("\x07\x00\x00\x00\x01", 5);
    return bytes + QByteArray("\x00", 1);
}

QVariant nestedValue(int depth)
{
    QVariant value;
    for (int i = 0; i < depth; ++i)
        value = QVariantList {value};
    return value;
}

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

TEST(MessageCodecDepth, carriesValuesUpToTheLimitAndRefusesDeeperOnes)
{
    EXPECT_EQ(MessageCodec::encode(nestedValue(512)), nestedLists(512));
    EXPECT_NO_THROW(MessageCodec::decode(nestedLists(512)));
    EXPECT_THROW(MessageCodec::decode(nestedLists(513)), std::invalid_argument);
    EXPECT_THROW(MessageCodec::encode(nestedValue(513)), std::invalid_argument);
}

} // namespace
