#include "app/maintenance/data/maintenance_value.h"

#include "app/storage/ordered_json.h"

#include <QLocale>

namespace {

const MaintenanceValue kNull;
const MaintenanceValue::List kNoItems;
const MaintenanceValue::Map kNoMembers;

void appendJson(const MaintenanceValue &value, QByteArray &out)
{
    switch (value.type()) {
    case MaintenanceValue::Type::null:
        out += "null";
        return;
    case MaintenanceValue::Type::boolean:
        out += value.isTrue() ? "true" : "false";
        return;
    case MaintenanceValue::Type::integer:
        out += QByteArray::number(value.toInteger());
        return;
    case MaintenanceValue::Type::real:
        out += maintenanceRealText(value.toReal()).toLatin1();
        return;
    case MaintenanceValue::Type::text:
        appendJsonString(value.toText(), out);
        return;
    case MaintenanceValue::Type::list: {
        out += '[';
        bool first = true;
        for (const MaintenanceValue &item : value.items()) {
            if (!first)
                out += ',';
            first = false;
            appendJson(item, out);
        }
        out += ']';
        return;
    }
    case MaintenanceValue::Type::map: {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : value.members()) {
            if (!first)
                out += ',';
            first = false;
            out += jsonString(key);
            out += ':';
            appendJson(member, out);
        }
        out += '}';
        return;
    }
    }
}

} // namespace

MaintenanceValue MaintenanceValue::list(List items)
{
    MaintenanceValue value;
    value.m_value = std::make_shared<const List>(std::move(items));
    return value;
}

MaintenanceValue MaintenanceValue::map(Map members)
{
    MaintenanceValue value;
    value.m_value = std::make_shared<const Map>(std::move(members));
    return value;
}

double MaintenanceValue::toReal() const
{
    if (isInteger())
        return double(std::get<qint64>(m_value));
    return isReal() ? std::get<double>(m_value) : 0.0;
}

QString MaintenanceValue::toText() const
{
    return isText() ? std::get<QString>(m_value) : QString();
}

const MaintenanceValue::List &MaintenanceValue::items() const
{
    return isList() ? *std::get<std::shared_ptr<const List>>(m_value) : kNoItems;
}

const MaintenanceValue::Map &MaintenanceValue::members() const
{
    return isMap() ? *std::get<std::shared_ptr<const Map>>(m_value) : kNoMembers;
}

const MaintenanceValue &MaintenanceValue::value(QStringView key) const
{
    for (const Member &member : members()) {
        if (member.first == key)
            return member.second;
    }
    return kNull;
}

bool MaintenanceValue::contains(QStringView key) const
{
    for (const Member &member : members()) {
        if (member.first == key)
            return true;
    }
    return false;
}

QByteArray MaintenanceValue::toJson() const
{
    QByteArray out;
    appendJson(*this, out);
    return out;
}

bool operator==(const MaintenanceValue &a, const MaintenanceValue &b)
{
    if (a.type() != b.type())
        return false;
    if (a.isList())
        return a.items() == b.items();
    if (a.isMap())
        return a.members() == b.members();
    return a.m_value == b.m_value;
}

QString maintenanceRealText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n')
        && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}
