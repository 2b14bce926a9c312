#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

// A brand key that names no brand. Nothing can run without a brand, so this
// surfaces on the first use of Brand::current() in a misconfigured build.
class BrandArgumentError : public AppException
{
public:
    using AppException::AppException;
};

// One brand of the product. One build serves one brand, chosen at build time;
// everything else reads it through Brand::current().
class Brand
{
public:
    // In declaration order; the order is also the order of the search for the
    // build's key.
    enum Id { corvessen, verdanique, lumasoric, oxel, mirabolta, zelmor };

    Id id;
    QString key;
    // The product name shown to users ("Sign in to " + displayName).
    QString displayName;
    // Host (and, in the demo build, port) of the brand's web platform.
    QString platformHost;
    QColor primary;
    QColor secondary;
    QColor accent;
    QColor accentSecondary;
    // Path among the application's image assets; see brandLogoImage().
    QString logoAsset;
    bool flag;
    // Labels that replace the platform's name of a module, by navigation key.
    QMap<QString, QString> moduleLabels;

    bool operator==(const Brand &other) const { return id == other.id; }

    // The brand of this build, computed once on first use. Throws
    // BrandArgumentError (Unknown brand "key") when the build's key names no
    // brand, on this and every later call.
    static const Brand &current();

    // Every brand, in declaration order, with the deployment's host names.
    static const QList<Brand> &values();

    // The first brand whose key is `key`; throws BrandArgumentError otherwise.
    static const Brand &forKey(const QString &key);

    // The key this build was made for.
    static QString buildKey();
};
