#include "toolkit/engine/message_codec.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringList>

#include <limits>
#include <stdexcept>

namespace {

enum class Tag : quint8 {
    Null = 0,
    False = 1,
    True = 2,
    Int64 = 3,
    Double = 4,
    String = 5,
    Bytes = 6,
    List = 7,
    Map = 8,
};

[[noreturn]] void refuse(const QVariant &value)
{
    const char *kind = value.metaType().name();
    throw std::invalid_argument(std::string("the message codec cannot carry a value of kind ")
                                + (kind ? kind : "unknown"));
}

[[noreturn]] void malformed(const char *why)
{
    throw std::invalid_argument(std::string("malformed message: ") + why);
}

class Writer
{
public:
    explicit Writer(QByteArray *bytes)
        : m_stream(bytes, QIODevice::WriteOnly)
    {
        m_stream.setVersion(QDataStream::Qt_6_4);
    }

    void write(const QVariant &value)
    {
        switch (value.metaType().id()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return tag(Tag::Null);
        case QMetaType::Bool:
            return tag(value.toBool() ? Tag::True : Tag::False);
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
            return writeInt(value.toLongLong());
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            return writeUnsigned(value);
        case QMetaType::Float:
        case QMetaType::Double:
            tag(Tag::Double);
            m_stream << value.toDouble();
            return;
        case QMetaType::QString:
            return writeString(value.toString());
        case QMetaType::QByteArray:
            tag(Tag::Bytes);
            return writeBlob(value.toByteArray());
        case QMetaType::QStringList:
        case QMetaType::QVariantList:
            return writeList(value.toList());
        case QMetaType::QVariantMap:
            return writeMap(value.toMap());
        default:
            refuse(value);
        }
    }

private:
    void tag(Tag t) { m_stream << static_cast<quint8>(t); }

    void writeInt(qint64 number)
    {
        tag(Tag::Int64);
        m_stream << number;
    }

    void writeUnsigned(const QVariant &value)
    {
        const qulonglong number = value.toULongLong();
        if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            throw std::invalid_argument("the message codec carries integers up to 2^63-1 only");
        writeInt(static_cast<qint64>(number));
    }

    void writeString(const QString &text)
    {
        tag(Tag::String);
        writeBlob(text.toUtf8());
    }

    void writeBlob(const QByteArray &bytes)
    {
        writeSize(bytes.size());
        m_stream.writeRawData(bytes.constData(), static_cast<int>(bytes.size()));
    }

    void writeSize(qsizetype size)
    {
        if (size > std::numeric_limits<quint32>::max())
            throw std::invalid_argument("the message codec carries at most 2^32-1 items per value");
        m_stream << static_cast<quint32>(size);
    }

    void writeList(const QVariantList &list)
    {
        tag(Tag::List);
        writeSize(list.size());
        for (const QVariant &item : list)
            write(item);
    }

    void writeMap(const QVariantMap &map)
    {
        tag(Tag::Map);
        writeSize(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writeString(it.key());
            write(it.value());
        }
    }

    QDataStream m_stream;
};

class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_stream(bytes)
    {
        m_stream.setVersion(QDataStream::Qt_6_4);
    }

    QVariant readAll()
    {
        QVariant value = read();
        if (!m_stream.atEnd())
            malformed("trailing bytes after the value");
        return value;
    }

private:
    QVariant read()
    {
        switch (static_cast<Tag>(readNumber<quint8>())) {
        case Tag::Null:
            return {};
        case Tag::False:
            return false;
        case Tag::True:
            return true;
        case Tag::Int64:
            return readNumber<qint64>();
        case Tag::Double:
            return readNumber<double>();
        case Tag::String:
            return readString();
        case Tag::Bytes:
            return readBlob();
        case Tag::List:
            return readList();
        case Tag::Map:
            return readMap();
        }
        malformed("unknown value tag");
    }

    template<typename T> T readNumber()
    {
        T number {};
        m_stream >> number;
        if (m_stream.status() != QDataStream::Ok)
            malformed("value cut short");
        return number;
    }

    // A count can never exceed the bytes left, since every item takes at
    // least one; checking it first keeps a corrupt count from allocating.
    quint32 readSize()
    {
        const auto size = readNumber<quint32>();
        if (size > m_stream.device()->bytesAvailable())
            malformed("size beyond the end of the message");
        return size;
    }

    QByteArray readBlob()
    {
        const quint32 size = readSize();
        QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
        if (m_stream.readRawData(bytes.data(), static_cast<int>(size)) != static_cast<int>(size))
            malformed("value cut short");
        return bytes;
    }

    QString readString() { return QString::fromUtf8(readBlob()); }

    QString readKey()
    {
        if (static_cast<Tag>(readNumber<quint8>()) != Tag::String)
            malformed("map key is not a string");
        return readString();
    }

    QVariantList readList()
    {
        const quint32 size = readSize();
        QVariantList list;
        list.reserve(size);
        for (quint32 i = 0; i < size; ++i)
            list.append(read());
        return list;
    }

    QVariantMap readMap()
    {
        const quint32 size = readSize();
        QVariantMap map;
        for (quint32 i = 0; i < size; ++i) {
            QString key = readKey();
            map.insert(key, read());
        }
        return map;
    }

    QDataStream m_stream;
};

} // namespace

QByteArray MessageCodec::encode(const QVariant &value)
{
    QByteArray bytes;
    Writer(&bytes).write(value);
    return bytes;
}

QVariant MessageCodec::decode(const QByteArray &bytes)
{
    return Reader(bytes).readAll();
}

bool MessageCodec::isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}
