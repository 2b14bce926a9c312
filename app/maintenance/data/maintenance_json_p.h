#pragma once

// The reading rules of maintenance replies over simdjson's document tree,
// shared by the readers of this folder. The tree gives the random access
// that the fixed reading orders need (the first failing key decides the
// error, whatever order the platform wrote the keys in).

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_value.h"

#include <QString>

#include <simdjson.h>

#include <memory>
#include <optional>
#include <string_view>

namespace maintenance_json {

using Element = simdjson::dom::element;

[[noreturn]] void fail(const char *message);

inline const char *const kObject = "Invalid maintenance response object.";
inline const char *const kList = "Invalid maintenance response list.";
inline const char *const kText = "Invalid maintenance response text.";
inline const char *const kId = "Invalid maintenance identifier.";
inline const char *const kAction = "Invalid maintenance action.";
inline const char *const kFlag = "Invalid maintenance permission flag.";
inline const char *const kTooLarge = "Maintenance response is too large.";

// The member named `key`, or none when absent.
std::optional<Element> member(const Element &object, std::string_view key);
// Absent and null alike read as none.
std::optional<Element> present(const Element &object, std::string_view key);
bool isNull(const Element &value);

simdjson::dom::object object(const Element &value, const char *message = kObject);
simdjson::dom::array list(const Element &value, std::size_t most, const char *message = kList);

// UTF-16 code units of UTF-8 text, and whether it holds a character below
// 32 other than (with `lineBreaks`) tab, line feed and carriage return.
struct TextShape
{
    qsizetype units = 0;
    bool control = false;
};
TextShape shapeOf(std::string_view utf8, bool lineBreaks);

// A text of at most `most` code units; the element must be a string.
QString text(const Element &value, qsizetype most, bool lineBreaks, const char *message = kText);
QString text(const std::optional<Element> &value, qsizetype most, bool lineBreaks,
             const char *message = kText);
QString identifier(const std::optional<Element> &value);
// The identifier's value, checked without making its text.
quint32 identifierValue(const std::optional<Element> &value);
QString token(const std::optional<Element> &value);
QString action(const std::optional<Element> &value);
bool flag(const std::optional<Element> &value);

// "^[1-9][0-9]{0,9}$" up to 2147483647; "^[a-z][a-z0-9_]*$" of 64 at most.
bool isMaintenanceIdText(QStringView text);
bool isMaintenanceActionText(QStringView text);

// The generic data of a record or an upcoming entry: at most 100,000
// values, 12 levels below the top, texts of 200,000 code units.
MaintenanceValue data(const Element &value);
// A resource reply: 150,000 values, 16 levels, 25,165,824 code units under
// a key "base64", 33,554,432 for all texts together.
MaintenanceValue resourceData(const Element &value);

// A parsed reply body; the tree lives as long as this.
class Document
{
public:
    // Throws MaintenanceFormatException for text that is not JSON.
    explicit Document(const QByteArray &body);
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;
    const Element &root() const { return m_root; }

private:
    // Borrowed from a small pool, so that replies reuse the parser's buffers.
    std::unique_ptr<simdjson::dom::parser> m_parser;
    Element m_root;
};

} // namespace maintenance_json
