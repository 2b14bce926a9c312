/*
 * Finds the version that a Debian package states about itself, without unpacking anything to disk.
 * debianPackageVersion() splits the outer ar archive into members, picks the control archive,
 * inflates it when gzipped, finds the control file in the tar and reads its Version field. Members
 * and files are views into the bytes they were cut from, so those bytes must outlive them. Sizes
 * read from headers are compared with the bytes that remain before a slice is taken, and malformed
 * input gives none.
 */
#include "host/updater/update_package.h"

#include <QByteArray>
#include <QList>

#include <zlib.h>

#include <limits>
#include <optional>

namespace {

constexpr QByteArrayView kArchiveMagic("!<arch>\n");
constexpr qsizetype kMemberHeader = 60;
constexpr qsizetype kTarBlock = 512;
// A control archive holds a few small text files; anything near these is
// not one.
constexpr qsizetype kMaximumControlArchive = 4 * 1024 * 1024;
constexpr qsizetype kMaximumControlFile = 1024 * 1024;

struct Member
{
    QByteArrayView name;
    QByteArrayView data;
};

std::optional<qint64> decimal(QByteArrayView field)
{
    // Header numbers are padded with spaces. A field of nothing but spaces gives none, not 0.
    const QByteArray text = field.trimmed().toByteArray();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// The members of a Unix "ar" archive, in order; none when the archive is
// malformed anywhere.
std::optional<QList<Member>> archiveMembers(QByteArrayView archive)
{
    if (!archive.startsWith(kArchiveMagic))
        return std::nullopt;
    QList<Member> members;
    qsizetype offset = kArchiveMagic.size();
    while (offset < archive.size()) {
        if (archive.size() - offset < kMemberHeader)
            return std::nullopt;
        const QByteArrayView header = archive.sliced(offset, kMemberHeader);
        if (header.sliced(58, 2) != QByteArrayView("`\n"))
            return std::nullopt;
        const std::optional<qint64> size = decimal(header.sliced(48, 10));
        const qsizetype start = offset + kMemberHeader;
        // The header fitted, so start is at most archive.size() and the subtraction cannot go
        // negative. Comparing with the remainder also avoids adding an unchecked size to an
        // offset.
        if (!size || *size > archive.size() - start)
            return std::nullopt;
        QByteArrayView name = header.first(16).trimmed();
        // GNU ar ends a name with "/".
        if (name.endsWith('/'))
            name.chop(1);
        members.append({name, archive.sliced(start, *size)});
        // Members begin at even offsets, so 5 bytes of data advance the offset by 6. If the last
        // member lacks its padding byte, the offset ends one past the archive and the loop simply
        // stops.
        offset = start + *size + (*size % 2);
    }
    return members;
}

std::optional<QByteArray> gunzip(QByteArrayView compressed, qsizetype limit)
{
    z_stream stream {};
    // Adding 16 to the window bits makes zlib expect a gzip wrapper and refuse a zlib or raw
    // stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    QByteArray out;
    char chunk[16384];
    int status = Z_OK;
    // Z_OK means there is more to do. Truncated input ends in Z_BUF_ERROR once inflate() can make
    // no progress, which leaves the loop and is refused below.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof(chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof(chunk)) - stream.avail_out;
        // Tested before the append, so the output never grows past the limit however well the
        // input was compressed. Setting an error status and breaking still reaches inflateEnd().
        if (out.size() + produced > limit) {
            status = Z_DATA_ERROR;
            break;
        }
        out.append(chunk, produced);
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

std::optional<qint64> octal(QByteArrayView field)
{
    qint64 value = 0;
    bool digits = false;
    for (const char c : field) {
        // Spaces and NULs before the first digit are skipped, and the first one after a digit ends
        // the number: "00000001750" with a closing NUL gives 1000.
        if (c == '\0' || c == ' ') {
            if (digits)
                break;
            continue;
        }
        // The largest value let through is 2^60 - 1, and 8 times that plus 7 is exactly the
        // maximum of qint64, so the next step cannot overflow.
        if (c < '0' || c > '7' || value > (std::numeric_limits<qint64>::max() >> 3))
            return std::nullopt;
        value = value * 8 + (c - '0');
        digits = true;
    }
    if (!digits)
        return std::nullopt;
    return value;
}

QByteArrayView untilNul(QByteArrayView field)
{
    // A name that fills its whole field has no closing NUL.
    const qsizetype end = field.indexOf('\0');
    return end < 0 ? field : field.first(end);
}

// The regular file "control" (or "./control") of a tar archive.
std::optional<QByteArrayView> controlFile(QByteArrayView tar)
{
    qsizetype offset = 0;
    while (tar.size() - offset >= kTarBlock) {
        const QByteArrayView header = tar.sliced(offset, kTarBlock);
        // A block of zeros marks the end of the archive; nothing behind it is looked at.
        if (header.count('\0') == kTarBlock)
            return std::nullopt;
        const std::optional<qint64> size = octal(header.sliced(124, 12));
        const qsizetype start = offset + kTarBlock;
        if (!size || *size > tar.size() - start)
            return std::nullopt;
        QByteArrayView name = untilNul(header.first(100));
        // A ustar header can keep the leading folders of a path in a prefix field at 345. Clearing
        // the name keeps a "control" inside some folder from passing for the one at the top.
        if (header.sliced(257, 5) == QByteArrayView("ustar") && header.at(345) != '\0')
            name = {};
        if (name.startsWith("./"))
            name = name.sliced(2);
        const char type = header.at(156);
        // Both type values stand for a regular file; a link or folder of that name is passed over.
        if (name == QByteArrayView("control") && (type == '0' || type == '\0')) {
            if (*size > kMaximumControlFile)
                return std::nullopt;
            return tar.sliced(start, *size);
        }
        // File data fills whole blocks: a size of 700 gives (700 + 511) / 512 = 2 blocks, so 1024
        // bytes are skipped.
        offset = start + ((*size + kTarBlock - 1) / kTarBlock) * kTarBlock;
    }
    return std::nullopt;
}

// The "Version" field of a control file (field names ignore case).
std::optional<QString> versionField(QByteArrayView control)
{
    const QList<QByteArray> lines = control.toByteArray().split('\n');
    for (const QByteArray &line : lines) {
        // Lines that begin with a blank continue the field before them, so a "Version:" inside a
        // long description is not taken for the field.
        if (line.isEmpty() || line.front() == ' ' || line.front() == '\t')
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.first(colon).trimmed().toLower() != "version")
            continue;
        // Only the first colon splits the line, so "Version: 1:2.0" yields "1:2.0" with its epoch.
        const QString value = QString::fromUtf8(line.sliced(colon + 1)).trimmed();
        if (value.isEmpty())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> debianPackageVersion(QByteArrayView package)
{
    const std::optional<QList<Member>> members = archiveMembers(package);
    if (!members || members->isEmpty())
        return std::nullopt;
    const Member &format = members->first();
    if (format.name != QByteArrayView("debian-binary") || !format.data.startsWith("2."))
        return std::nullopt;
    // dpkg lets members whose names begin with "_" stand before the control
    // archive; the next one must be it.
    for (qsizetype i = 1; i < members->size(); ++i) {
        const Member &member = members->at(i);
        if (member.name.startsWith('_'))
            continue;
        if (member.name == QByteArrayView("control.tar")) {
            const std::optional<QByteArrayView> control = controlFile(member.data);
            return control ? versionField(*control) : std::nullopt;
        }
        // Control archives under other names, such as "control.tar.xz", give none.
        if (member.name != QByteArrayView("control.tar.gz"))
            return std::nullopt;
        const std::optional<QByteArray> tar = gunzip(member.data, kMaximumControlArchive);
        if (!tar)
            return std::nullopt;
        // The view points into the inflated bytes, which live until the return; versionField()
        // copies the text out before that.
        const std::optional<QByteArrayView> control = controlFile(*tar);
        return control ? versionField(*control) : std::nullopt;
    }
    return std::nullopt;
}
