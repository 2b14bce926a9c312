#include "toolkit/foundation/script_literal.h"

#include <QJsonArray>
#include <QJsonDocument>

QString scriptLiteral(const QJsonValue &value)
{
    // A document holds arrays and objects only: wrap, then drop the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}
