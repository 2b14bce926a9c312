#pragma once

#include <QString>
#include <QUrl>

namespace navigation_test {

inline const QUrl kOrigin(QStringLiteral("https://fleet.example"));

inline QUrl at(const char *path)
{
    return kOrigin.resolved(QUrl(QString::fromLatin1(path)));
}

// A signed-in platform page: the navigation bar with the account menu and
// the notifications bell, `navbar` inside it and `body` after it.
inline QString signedInPage(const QString &body, const QString &navbar = {})
{
    return QStringLiteral("<html><body><nav class=\"navbar\"><a id=\"userDropdown\">Dana</a>"
                          "<a id=\"bellNotificationsDropdown\">2</a>%1</nav>%2</body></html>")
        .arg(navbar, body);
}

// A mobile drawer with one group ("fleet") of the given app rows.
inline QString drawer(const QString &appRows, const QString &extra = {})
{
    return QStringLiteral("<div id=\"cv_mobile_drawer\">%2<section class=\"cv-mob__group\" "
                          "data-group=\"fleet\"><button class=\"cv-mob__group-btn\"><span "
                          "class=\"cv-mob__group-name\"> Fleet </span></button><ul "
                          "class=\"cv-mob__group-list\">%1</ul></section></div>")
        .arg(appRows, extra);
}

inline QString appRow(const char *path, const char *name, const QString &inside = {},
                      const QString &rowAttributes = {})
{
    return QStringLiteral("<li class=\"cv-mob__app\"%4><a class=\"cv-mob__app-link\" href=\"%1\">"
                          "<span class=\"cv-mob__app-label\">%2</span></a>%3</li>")
        .arg(QLatin1String(path), QLatin1String(name), inside, rowAttributes);
}

} // namespace navigation_test
