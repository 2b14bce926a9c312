/*
 * Turns the JSON of one maintenance file into its name, type and bytes, or throws when a part
 * breaks the rules. The cheap checks on types, name and text length come first, then the decoding,
 * then the checks that need the bytes, so a caller gets a complete file or an exception.
 */
#include "app/maintenance/records/maintenance_evidence_file.h"

#include "app/maintenance/data/maintenance_exception.h"

#include <QStringList>

namespace {

constexpr qsizetype kMostNameLength = 200;
// Base64 turns 4 characters into 3 bytes, so 16777216 characters hold at most 12582912 bytes,
// which is the PDF limit below. Raising one means raising the other.
constexpr qsizetype kMostBase64Length = 16777216;
constexpr qsizetype kMostPdfBytes = 12582912;
constexpr qsizetype kMostImageBytes = 4194304;

[[noreturn]] void throwFormatError(const char *message)
{
    throw MaintenanceFormatException(QString::fromLatin1(message));
}

// The name has to work as a single file name. "." and ".." name directories, and a separator of
// either style would add a path. The length counts UTF-16 units, so a character outside the basic
// plane counts as two.
bool plainName(const QString &name)
{
    if (name.isEmpty() || name.size() > kMostNameLength || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            return false;
    }
    return true;
}

} // namespace

MaintenanceEvidenceFile MaintenanceEvidenceFile::fromJson(const MaintenanceValue &json)
{
    static const QStringList kTypes {QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                     QStringLiteral("application/pdf")};
    const MaintenanceValue &name = json[u"name"];
    const MaintenanceValue &mime = json[u"mime"];
    const MaintenanceValue &base64 = json[u"base64"];
    // The order matters: each isText() comes before the toText() it guards, and the length is
    // tested before anything is decoded.
    if (!json.isMap() || !name.isText() || !plainName(name.toText()) || !mime.isText()
        || !kTypes.contains(mime.toText()) || !base64.isText()
        || base64.toText().size() > kMostBase64Length)
        throwFormatError("Invalid maintenance file.");
    // Without the abort flag the decoder would skip characters it does not know and return
    // shortened contents.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        base64.toText().toLatin1(),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Latin-1 turns characters beyond it into "?", which the decoder refuses.
    if (!decoded)
        throwFormatError("Invalid Base64 data.");
    MaintenanceEvidenceFile file {name.toText(), mime.toText(), *decoded};
    // The limit follows from the declared type, which was checked against the list above, so
    // anything that is not a PDF is an image here.
    const qsizetype most = file.isPdf() ? kMostPdfBytes : kMostImageBytes;
    if (file.bytes.isEmpty() || file.bytes.size() > most
        || (file.isPdf() && !file.bytes.startsWith("%PDF-")))
        throwFormatError("Invalid maintenance file contents.");
    return file;
}
