/*
 * Builds a tab request without a value and compares requests by their JSON text.
 */
#include "app/native_request/native_tab_request.h"

#include <QJsonDocument>

NativeTabRequest::NativeTabRequest(QString kind, QString title)
    : m_kind(std::move(kind))
    , m_title(std::move(title))
{ }

QString NativeTabRequest::jsonText() const
{
    if (!hasValue())
        return {};
    return QString::fromUtf8(QJsonDocument(m_json).toJson(QJsonDocument::Compact));
}

bool NativeTabRequest::sameRequest(const NativeTabRequest &other) const
{
    // Kind and title take no part: two requests without a value match whatever their kinds.
    return hasValue() == other.hasValue() && jsonText() == other.jsonText();
}
