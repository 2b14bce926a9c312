#include "toolkit/engine/message_codec.h"

#include <QStringList>
#include <QtEndian>

#include <bit>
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

// Lists and maps nest at most this deep: the codec recurses per level, and a
// hostile message must not exhaust the stack.
constexpr int kMaxDepth = 512;

// Numbers travel big-endian, as QDataStream wrote them.
class Writer
{
public:
    explicit Writer(QByteArray &bytes)
        : m_bytes(bytes)
    { }

    void write(const QVariant &value, int depth = 0)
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
            return writeNumber(std::bit_cast<quint64>(value.toDouble()));
        case QMetaType::QString:
            return writeString(value.toString());
        case QMetaType::QByteArray:
            tag(Tag::Bytes);
            return writeBlob(value.toByteArray());
        case QMetaType::QStringList:
        case QMetaType::QVariantList:
            return writeList(value.toList(), depth + 1);
        case QMetaType::QVariantMap:
            return writeMap(value.toMap(), depth + 1);
        default:
            refuse(value);
        }
    }

private:
    void tag(Tag t) { m_bytes.append(static_cast<char>(t)); }

    template<typename T> void writeNumber(T number)
    {
        const T wire = qToBigEndian(number);
        m_bytes.append(reinterpret_cast<const char *>(&wire), sizeof wire);
    }

    void writeInt(qint64 number)
    {
        tag(Tag::Int64);
        writeNumber(number);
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
        m_bytes.append(bytes);
    }

    void writeSize(qsizetype size)
    {
        if (size > std::numeric_limits<quint32>::max())
            throw std::invalid_argument("the message codec carries at most 2^32-1 items per value");
        writeNumber(static_cast<quint32>(size));
    }

    static void checkDepth(int depth)
    {
        if (depth > kMaxDepth)
            throw std::invalid_argument("the message codec carries values nested at most 512 deep");
    }

    void writeList(const QVariantList &list, int depth)
    {
        checkDepth(depth);
        tag(Tag::List);
        writeSize(list.size());
        for (const QVariant &item : list)
            write(item, depth);
    }

    void writeMap(const QVariantMap &map, int depth)
    {
        checkDepth(depth);
        tag(Tag::Map);
        writeSize(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writeString(it.key());
            write(it.value(), depth);
        }
    }

    QByteArray &m_bytes;
};

class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_next(bytes.constData())
        , m_end(bytes.constData() + bytes.size())
    { }

    QVariant readAll()
    {
        QVariant value = read(0);
        if (m_next != m_end)
            malformed("trailing bytes after the value");
        return value;
    }

private:
    QVariant read(int depth)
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
            return std::bit_cast<double>(readNumber<quint64>());
        case Tag::String:
            return readString();
        case Tag::Bytes:
            return readBlob();
        case Tag::List:
            return readList(depth + 1);
        case Tag::Map:
            return readMap(depth + 1);
        }
        malformed("unknown value tag");
    }

    qsizetype left() const { return m_end - m_next; }

    template<typename T> T readNumber()
    {
        if (left() < qsizetype(sizeof(T)))
            malformed("value cut short");
        const T number = qFromBigEndian<T>(m_next);
        m_next += sizeof(T);
        return number;
    }

    // A count can never exceed the bytes left, since every item takes at
    // least one; checking it first keeps a corrupt count from allocating.
    quint32 readSize()
    {
        const auto size = readNumber<quint32>();
        if (size > left())
            malformed("size beyond the end of the message");
        return size;
    }

    QByteArrayView readView()
    {
        const quint32 size = readSize();
        const QByteArrayView view(m_next, size);
        m_next += size;
        return view;
    }

    QByteArray readBlob() { return readView().toByteArray(); }

    QString readString() { return QString::fromUtf8(readView()); }

    QString readKey()
    {
        if (static_cast<Tag>(readNumber<quint8>()) != Tag::String)
            malformed("map key is not a string");
        return readString();
    }

    static void checkDepth(int depth)
    {
        if (depth > kMaxDepth)
            malformed("values nested deeper than 512");
    }

    QVariantList readList(int depth)
    {
        checkDepth(depth);
        const quint32 size = readSize();
        QVariantList list;
        list.reserve(size);
        for (quint32 i = 0; i < size; ++i)
            list.append(read(depth));
        return list;
    }

    QVariantMap readMap(int depth)
    {
        checkDepth(depth);
        const quint32 size = readSize();
        QVariantMap map;
        for (quint32 i = 0; i < size; ++i) {
            QString key = readKey();
            map.insert(key, read(depth));
        }
        return map;
    }

    const char *m_next;
    const char *const m_end;
};

} // namespace

QByteArray MessageCodec::encode(const QVariant &value)
{
    QByteArray bytes;
    Writer(bytes).write(value);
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
