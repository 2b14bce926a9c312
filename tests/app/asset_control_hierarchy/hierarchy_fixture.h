/*
 * Builds a fixed bootstrap of clients, customers and sites that hierarchy tests read. The scope
 * list is flat: nesting exists only in each scope's parent type and id, so whatever consumes the
 * bootstrap has to work out the tree itself.
 */
#pragma once

#include "app/asset_control/hierarchy/asset_control_hierarchy_model.h"

#include <memory>

using namespace Qt::StringLiterals;

// Twelve scopes: two clients with customers and sites, a client with one
// site and no customer, an empty client, a customer whose client is not
// listed, and two customers that are each other's parent.
inline AssetControlScope hierarchyScope(const QString &type, const QString &id, const QString &name,
                                        const QString &parentType = {},
                                        const QString &parentId = {})
{
    AssetControlScope scope = AssetControlScope::of(type, id);
    scope.name = name;
    // A parent id counts only together with a type; without a type both parent fields keep
    // whatever AssetControlScope::of gave them.
    if (!parentType.isEmpty()) {
        scope.parentType = parentType;
        scope.parentId = parentId;
    }
    return scope;
}

// Each call builds a new object and hands it out as const, so one test cannot alter the data of
// another.
inline std::shared_ptr<const AssetControlBootstrap> hierarchyBootstrap(bool categories = true)
{
    auto bootstrap = std::make_shared<AssetControlBootstrap>();
    bootstrap->features.categories = categories;
    // The listed order differs from both id and name order: bravo (11) stands before Acme (10). A
    // result that was not sorted can therefore be told apart.
    bootstrap->scopes = {
        hierarchyScope(u"client"_s, u"1"_s, u"Northwind"_s),
        hierarchyScope(u"customer"_s, u"11"_s, u"bravo"_s, u"client"_s, u"1"_s),
        hierarchyScope(u"customer"_s, u"10"_s, u"Acme"_s, u"client"_s, u"1"_s),
        hierarchyScope(u"site"_s, u"100"_s, u"North depot"_s, u"customer"_s, u"10"_s),
        hierarchyScope(u"site"_s, u"101"_s, u"Harbour yard"_s, u"customer"_s, u"10"_s),
        hierarchyScope(u"site"_s, u"110"_s, u"Quarry"_s, u"customer"_s, u"11"_s),
        hierarchyScope(u"client"_s, u"2"_s, u"Zephyr"_s),
        hierarchyScope(u"site"_s, u"200"_s, u"Zephyr main"_s, u"client"_s, u"2"_s),
        hierarchyScope(u"client"_s, u"3"_s, u"Empty co"_s),
        hierarchyScope(u"customer"_s, u"20"_s, u"Orphan"_s, u"client"_s, u"99"_s),
        hierarchyScope(u"customer"_s, u"30"_s, u"Loop A"_s, u"customer"_s, u"31"_s),
        hierarchyScope(u"customer"_s, u"31"_s, u"Loop B"_s, u"customer"_s, u"30"_s),
    };
    // Index 0 is Northwind, so the counts move if another scope is put first. The parts add up to
    // the total: 30 + 6 + 5 = 41.
    bootstrap->scopes[0].assetCount = 41;
    bootstrap->scopes[0].assetCounts = AssetControlCounts(41, 30, 6, 5);
    return bootstrap;
}
