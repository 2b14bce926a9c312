#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

// A JSON value of maintenance data, as the platform sent it or as a screen
// writes it: maps keep the order of their keys, and integers stay apart from
// reals (a real 3.0 stays "3.0"). Immutable and cheap to copy: lists and
// maps are shared.
class MaintenanceValue
{
public:
    enum class Type { null, boolean, integer, real, text, list, map };
    using List = std::vector<MaintenanceValue>;
    using Member = std::pair<QString, MaintenanceValue>;
    using Map = std::vector<Member>;

    MaintenanceValue() = default;
    MaintenanceValue(std::nullptr_t) { }
    MaintenanceValue(bool value)
        : m_value(value)
    { }
    MaintenanceValue(int value)
        : m_value(qint64(value))
    { }
    MaintenanceValue(qint64 value)
        : m_value(value)
    { }
    MaintenanceValue(double value)
        : m_value(value)
    { }
    MaintenanceValue(QString value)
        : m_value(std::move(value))
    { }
    // A literal would silently become a boolean.
    MaintenanceValue(const char *) = delete;

    static MaintenanceValue list(List items);
    static MaintenanceValue map(Map members);

    Type type() const { return Type(m_value.index()); }
    bool isNull() const { return type() == Type::null; }
    bool isBool() const { return type() == Type::boolean; }
    bool isInteger() const { return type() == Type::integer; }
    bool isReal() const { return type() == Type::real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isText() const { return type() == Type::text; }
    bool isList() const { return type() == Type::list; }
    bool isMap() const { return type() == Type::map; }

    // False unless a boolean true.
    bool isTrue() const { return isBool() && std::get<bool>(m_value); }
    // 0 unless an integer.
    qint64 toInteger() const { return isInteger() ? std::get<qint64>(m_value) : 0; }
    // Integers and reals; 0 otherwise.
    double toReal() const;
    // The text of a text value; empty otherwise.
    QString toText() const;
    // Empty unless a list or a map.
    const List &items() const;
    const Map &members() const;
    // The first member named `key` of a map; null when absent or not a map.
    const MaintenanceValue &value(QStringView key) const;
    const MaintenanceValue &operator[](QStringView key) const { return value(key); }
    bool contains(QStringView key) const;

    // Compact JSON, map keys in their order, reals with a fraction or an
    // exponent ("3.0"). Only finite reals are written; callers check first.
    QByteArray toJson() const;

    friend bool operator==(const MaintenanceValue &a, const MaintenanceValue &b);

private:
    std::variant<std::monostate, bool, qint64, double, QString, std::shared_ptr<const List>,
                 std::shared_ptr<const Map>>
        m_value;
};

// The shortest text that reads back as `value`, always with a fraction or an
// exponent, as maintenance texts and writes show reals ("3.0", "0.1").
QString maintenanceRealText(double value);
