#include "toolkit/engine/message_codec.h"

#include <QStringList>
#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>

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

// Numbers travel big-endian, as QDataStream wrote them. The bytes go
// straight into the array, grown by doubling: a message is many small
// pieces, and appending each through QByteArray costs more than the rest.
class Writer
{
public:
    explicit Writer(QByteArray &bytes)
        : m_bytes(bytes)
    { }

    // Leaves the array holding exactly what was written.
    ~Writer() { m_bytes.resize(m_size); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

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
            return writeString(*static_cast<const QString *>(value.constData()));
        case QMetaType::QByteArray:
            tag(Tag::Bytes);
            return writeBlob(*static_cast<const QByteArray *>(value.constData()));
        case QMetaType::QStringList:
            return writeList(value.toList(), depth + 1);
        case QMetaType::QVariantList:
            return writeList(*static_cast<const QVariantList *>(value.constData()), depth + 1);
        case QMetaType::QVariantMap:
            return writeMap(*static_cast<const QVariantMap *>(value.constData()), depth + 1);
        default:
            refuse(value);
        }
    }

private:
    // Room for `count` more bytes; the place to write them.
    char *room(qsizetype count)
    {
        if (m_size + count > m_bytes.size())
            m_bytes.resize(std::max<qsizetype>({m_bytes.size() * 2, m_size + count, 64}));
        char *at = m_bytes.data() + m_size;
        m_size += count;
        return at;
    }

    void put(const char *data, qsizetype count)
    {
        if (count > 0)
            std::memcpy(room(count), data, std::size_t(count));
    }

    void tag(Tag t) { *room(1) = static_cast<char>(t); }

    template<typename T> void writeNumber(T number)
    {
        const T wire = qToBigEndian(number);
        put(reinterpret_cast<const char *>(&wire), sizeof wire);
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
        // Most texts of the channels are ASCII, whose UTF-8 is one byte per
        // unit: written in place, without a UTF-8 copy.
        const qsizetype count = text.size();
        const bool ascii
            = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii)
            return writeBlob(text.toUtf8());
        writeSize(count);
        if (count == 0)
            return;
        char *at = room(count);
        for (const QChar c : text)
            *at++ = static_cast<char>(c.unicode());
    }

    void writeBlob(const QByteArray &bytes)
    {
        writeSize(bytes.size());
        put(bytes.constData(), bytes.size());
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
    qsizetype m_size = 0;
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

    // Maps of one message mostly share their keys (a list of records, say):
    // each key text is made once and shared by the maps that repeat it.
    QString readKey()
    {
        if (static_cast<Tag>(readNumber<quint8>()) != Tag::String)
            malformed("map key is not a string");
        const QByteArrayView bytes = readView();
        for (const auto &[seen, key] : m_keys) {
            if (seen == bytes)
                return key;
        }
        QString key = QString::fromUtf8(bytes);
        if (m_keys.size() < qsizetype(kKeptKeys))
            m_keys.push_back({bytes, key});
        return key;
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
        // Filled as a standard map, whose entries take the key and the
        // value without copies: every copy of a shared text or value is an
        // atomic count, which costs more here than the reading.
        std::map<QString, QVariant> map;
        for (quint32 i = 0; i < size; ++i) {
            QString key = readKey();
            QVariant value = read(depth);
            // Writers send keys in order, so each goes at the end; a key
            // out of order still finds its place, and a repeated one keeps
            // its last value.
            map.insert_or_assign(map.cend(), std::move(key), std::move(value));
        }
        return QVariantMap(std::move(map));
    }

    // Enough for the keys of the records the channels carry; a message
    // with more distinct keys makes the rest as they come.
    static constexpr std::size_t kKeptKeys = 32;

    const char *m_next;
    const char *const m_end;
    QVarLengthArray<std::pair<QByteArrayView, QString>, kKeptKeys> m_keys;
};

// Whether decoding `value`'s bytes would give it back as it is. Texts with
// units from the surrogates up (a lone surrogate, a byte order mark, the
// noncharacters) and empty texts and arrays may not, and are left to the
// bytes, as are every other kind and anything nested too deep.
bool isCodecForm(const QVariant &value, int depth);

bool isCodecText(const QString &text)
{
    return !text.isEmpty() && text.size() <= std::numeric_limits<quint32>::max()
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0xD800; });
}

bool isCodecList(const QVariantList &list, int depth)
{
    return depth <= kMaxDepth
        && std::all_of(list.cbegin(), list.cend(),
                       [depth](const QVariant &item) { return isCodecForm(item, depth); });
}

bool isCodecMap(const QVariantMap &map, int depth)
{
    if (depth > kMaxDepth)
        return false;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!isCodecText(it.key()) || !isCodecForm(it.value(), depth))
            return false;
    }
    return true;
}

bool isCodecForm(const QVariant &value, int depth)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    case QMetaType::QString:
        return isCodecText(*static_cast<const QString *>(value.constData()));
    case QMetaType::QByteArray: {
        const auto &bytes = *static_cast<const QByteArray *>(value.constData());
        return !bytes.isEmpty() && bytes.size() <= std::numeric_limits<quint32>::max();
    }
    case QMetaType::QVariantList:
        return isCodecList(*static_cast<const QVariantList *>(value.constData()), depth + 1);
    case QMetaType::QVariantMap:
        return isCodecMap(*static_cast<const QVariantMap *>(value.constData()), depth + 1);
    default:
        return false;
    }
}

} // namespace

QVariant MessageCodec::copy(const QVariant &value)
{
    if (isCodecForm(value, 0))
        return value;
    return decode(encode(value));
}

QByteArray MessageCodec::encode(const QVariant &value)
{
    QByteArray bytes;
    {
        Writer writer(bytes);
        writer.write(value);
    }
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
