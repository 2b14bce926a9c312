#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>
#include <typeinfo>

// What a native tab shows, as the workspace keeps it: the kind of screen,
// the feature's own request value, its JSON form and its title. A feature
// declares its request type once (a `kind` name, toJson(), title() and a
// validating fromJson()); the workspace stores, compares and saves the
// request through this value without knowing the type. Requests compare by
// the text of their JSON forms, never by value.
class NativeTabRequest
{
public:
    // A tab of `kind` with no request of its own, shown with `title`: only
    // kinds that allow it (the whole-fleet map).
    explicit NativeTabRequest(QString kind = {}, QString title = {});

    template<class Request> static NativeTabRequest of(const Request &request)
    {
        NativeTabRequest erased(QString::fromLatin1(Request::kind), request.title());
        erased.m_json = request.toJson();
        erased.m_value = std::make_shared<const Request>(request);
        erased.m_type = &typeid(Request);
        return erased;
    }

    const QString &kind() const { return m_kind; }
    const QString &title() const { return m_title; }
    bool hasValue() const { return m_value != nullptr; }
    // Empty without a request.
    const QJsonObject &json() const { return m_json; }
    // The compact JSON text two requests compare by; empty without a request.
    QString jsonText() const;
    // Whether both have a request or neither, with the same JSON text.
    bool sameRequest(const NativeTabRequest &other) const;

    // The feature's request, or null when this holds none of that type.
    template<class Request> const Request *as() const
    {
        if (!m_value || *m_type != typeid(Request))
            return nullptr;
        return static_cast<const Request *>(m_value.get());
    }

private:
    QString m_kind;
    QString m_title;
    QJsonObject m_json;
    std::shared_ptr<const void> m_value;
    const std::type_info *m_type = nullptr;
};
