// The asset-control writes: the editor and new-asset forms and the bulk
// actions, all or nothing.
#include "tools/demo_platform/routes/asset_control_fixture.h"

namespace demo_asset_control {

// A GET returns the form and any other admitted method saves it. Every check comes before
// applyFields, so a refused request leaves the asset as it was.
DemoResponse editor(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitAsset(state, request, DemoAssetControl::kAssetEditor);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const auto &[accountOf, assetId] = std::get<AssetRead>(admitted);
    const DemoAccount &account = *accountOf;
    if (request.method == "GET")
        return enveloped(state, account, editorOf(state, assetId));
    // A body that is missing or is not JSON becomes an empty object, so it runs into the checks
    // below as an empty revision without fields.
    const QJsonObject body = request.json().value_or(QJsonDocument()).object();
    const QJsonObject fields = body.value("fields").toObject();
    // The revision must be the one the form was loaded with, or a save would overwrite what
    // someone else changed in the meantime. It is compared before the fields, so a stale form gets
    // 409 even if one of its fields would be refused too.
    if (body.value("expected_revision").toString() != revisionOf(control(state), assetId))
        return DemoResponse::error(409, QStringLiteral("The asset changed."));
    const QJsonArray editable = capabilitiesOf(state, assetId).value("editable_fields").toArray();
    // One refused field refuses the whole save.
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        if (!editable.contains(field.key()))
            return DemoResponse::error(403, QStringLiteral("This field is not yours to change."));
        // Text of blanks only counts as empty, and so does a number or null, since toString gives
        // an empty string for anything but a JSON string. A request that leaves the reference out
        // is not affected.
        if (field.key() == u"reference" && field.value().toString().trimmed().isEmpty())
            return DemoResponse::error(422, QStringLiteral("A reference is required."));
    }
    if (fields.isEmpty())
        return DemoResponse::error(400, QStringLiteral("No fields."));
    applyFields(state, account, assetId, fields);
    // The form is read again after the change, so the reply carries the saved state.
    return enveloped(state, account, editorOf(state, assetId));
}

// Returns the blank form in the shape of the editor's reply. With a site_id the form opens on that
// site; without one the site stays null and the choices are those of the manager's client.
DemoResponse createForm(DemoState &state, const DemoRequest &request)
{
    Admitted admitted = admit(state, request, DemoAssetControl::kCreate);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<const DemoAccount *>(admitted);
    const std::optional<QString> site = request.queryValue("site_id");
    // A site id is the client id with one more digit, so site 123 belongs to client 12. Text that
    // is not a number counts as 0.
    const QString client = site ? QString::number(site->toInt() / 10) : DemoFleet::kManagerClientId;
    if (site && !fleetOf(state).mayView(account, client))
        return DemoResponse::error(403, QStringLiteral("This site is not yours."));
    // The sites are looked up through an asset, so the first one stands in for its client. A
    // client without assets gets an empty list, and the check below keeps first() from being
    // called on it.
    const QStringList sample = fleetOf(state).assetsOf({client});
    const QJsonObject fields {{"reference", ""},
                              {"name", ""},
                              {"site_id", site ? QJsonValue(*site) : QJsonValue()},
                              {"category_ids", QJsonArray {}}};
    // The revision is empty because nothing is stored yet. The editable fields are listed both at
    // the top and in the capabilities, as in the reply of bulkOptions.
    return enveloped(
        state, account,
        {{"fields", fields},
         {"editable_fields", QJsonArray {"reference", "name", "site_id", "category_ids"}},
         {"choices", QJsonObject {}},
         {"sites", sample.isEmpty() ? QJsonArray {} : sitesFor(state, {sample.first()})},
         {"revision", ""},
         {"categories", allCategories(state)},
         {"capabilities",
          QJsonObject {
              {"editable_fields", QJsonArray {"reference", "name", "site_id", "category_ids"}}}}});
}

// Checks the site, the account's view of its client, the reference and the nulls, in that order,
// and only then stores anything. The reply is the detail of the new asset with its id added.
DemoResponse create(DemoState &state, const DemoRequest &request)
{
    Admitted admitted = admit(state, request, DemoAssetControl::kCreate);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<const DemoAccount *>(admitted);
    const QJsonObject fields
        = request.json().value_or(QJsonDocument()).object().value("fields").toObject();
    // The site must come as a JSON string. A number reads as an empty string here, which becomes
    // site 0 and ends in the 400 below.
    const QString site = fields.value("site_id").toString();
    const QString client = QString::number(site.toInt() / 10);
    // Each client has two sites, told apart by the last digit: for client 12 they are 121, the
    // north depot, and 122, the south depot. Site 123 has a known client but is refused all the
    // same.
    if (!fleetOf(state).client(client) || (site.toInt() % 10 != 1 && site.toInt() % 10 != 2))
        return DemoResponse::error(400, QStringLiteral("Choose a site."));
    if (!fleetOf(state).mayView(account, client))
        return DemoResponse::error(403, QStringLiteral("This site is not yours."));
    const QString reference = fields.value("reference").toString().trimmed();
    if (reference.isEmpty())
        return DemoResponse::error(422, QStringLiteral("A reference is required."));
    // This covers the remaining fields, since a null site or reference has been refused above with
    // its own message.
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        if (field.value().isNull())
            return DemoResponse::error(400, QStringLiteral("Fields may not be null."));
    }
    DemoAssetControl &panel = control(state);
    // Ids count on from an offset of 50000 above the first asset id, so the third asset created
    // gets offset 50002. They stay unique only while createdAssets does not shrink, because its
    // size is the counter.
    const QString id
        = QString::number(DemoFleet::kFirstAssetId + 50000 + panel.createdAssets.size());
    // Another asset of the client lends its client and customer names. For a client without assets
    // value(0) gives an empty id, where an index would be out of range.
    const QJsonObject sample = fleetOf(state).asset(fleetOf(state).assetsOf({client}).value(0));
    const QJsonObject snapshot {
        {"id", id.toInt()},
        {"name", fields.value("name").toString()},
        {"reference", reference},
        {"client_id", client.toInt()},
        {"client_name", sample.value("client_name")},
        {"customer_name", sample.value("customer_name")},
        {"site_id", site.toInt()},
        {"site_name",
         site.endsWith(u'1') ? QStringLiteral("North depot") : QStringLiteral("South depot")},
        {"status", 0},
        {"model", "no_tracker"},
        {"serial_number", ""},
        {"categories", QJsonArray {}},
    };
    // The asset and its lifecycle are stored before anything refers to the new id: the recorded
    // change, the pushed message and the detail read back for the reply.
    panel.createdAssets.append({{"id", id}, {"client_id", client}, {"snapshot", snapshot}});
    panel.lifecycles.insert(id, QStringLiteral("activation_ready"));
    recordChange(state, account, id, QStringLiteral("Asset created"), {});
    panel.push(structureChange(state, id, "create"));
    QJsonObject body = detailOf(state, id);
    body.insert("asset_id", id);
    return enveloped(state, account, body);
}

// The assets of a bulk request with their expected revisions, or the
// refusal: 400 for a malformed list, 403 for an asset the account may not
// change, 409 for a stale revision. Nothing is changed before every asset
// passed.
std::variant<QStringList, DemoResponse> bulkAssets(DemoState &state, const DemoAccount &account,
                                                   const QJsonObject &body, bool forWrite)
{
    const DemoAssetControl &panel = control(state);
    const QJsonArray assets = body.value("assets").toArray();
    // A missing list, or a value that is not a list, reads as empty and gets the same 400.
    if (assets.isEmpty() || assets.size() > 100)
        return DemoResponse::error(400, QStringLiteral("Choose between 1 and 100 assets."));
    QStringList ids;
    // Assets are checked one by one in the order sent, so the first that fails decides the status:
    // a stale asset ahead of an unknown one gives 409, not 400.
    for (const QJsonValue &entry : assets) {
        const QString id = entry.toObject().value("id").toString();
        // A repeated id would otherwise be written and recorded twice in one bulk action.
        if (platformAsset(state, id).isEmpty() || ids.contains(id))
            return DemoResponse::error(400, QStringLiteral("Unknown or repeated asset."));
        // Asking for options passes false for forWrite, so a read-only asset still gets its
        // options and is refused only when the action itself is sent.
        if (!mayChange(state, account, id) || (forWrite && panel.readOnlyAssets.contains(id)))
            return DemoResponse::error(403, QStringLiteral("You may not change this asset."));
        if (entry.toObject().value("expected_revision").toString() != revisionOf(panel, id))
            return DemoResponse::error(409, QStringLiteral("The asset changed."));
        ids.append(id);
    }
    // The list is not empty here, which bulkOptions relies on when it calls first().
    return ids;
}

// Answers what the whole selection can do together. It starts from the capabilities of the first
// asset and narrows them with each one, so a single asset that forbids an action removes it for
// all.
DemoResponse bulkOptions(DemoState &state, const DemoRequest &request)
{
    Admitted admitted = admit(state, request, DemoAssetControl::kBulkOptions);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<const DemoAccount *>(admitted);
    auto checked
        = bulkAssets(state, account, request.json().value_or(QJsonDocument()).object(), false);
    if (auto *refusal = std::get_if<DemoResponse>(&checked))
        return *refusal;
    const QStringList ids = std::get<QStringList>(checked);
    // What every selected asset permits.
    QJsonObject capabilities = capabilitiesOf(state, ids.first());
    QJsonArray editable = capabilities.value("editable_fields").toArray();
    // The first asset is compared with itself too, which changes nothing.
    for (const QString &id : ids) {
        const QJsonObject own = capabilitiesOf(state, id);
        // A flag that is missing counts as false. Capabilities other than these four and the
        // editable fields keep the value of the first asset.
        for (const char *flag : {"move", "activate", "deactivate", "activation_ready"})
            capabilities.insert(QLatin1StringView(flag),
                                capabilities.value(QLatin1StringView(flag)).toBool()
                                    && own.value(QLatin1StringView(flag)).toBool());
        // Keeps the fields that this asset allows as well, in the first asset's order: reference,
        // name and site_id against name and site_id leaves name and site_id.
        QJsonArray common;
        for (const QJsonValue &field : editable) {
            if (own.value("editable_fields").toArray().contains(field))
                common.append(field);
        }
        editable = common;
    }
    // Until this line the object still holds the first asset's own list.
    capabilities.insert("editable_fields", editable);
    return enveloped(
        state, account,
        {{"asset_ids", QJsonArray::fromStringList(ids)},
         {"sites", capabilities.value("move").toBool() ? sitesFor(state, ids) : QJsonArray {}},
         {"capabilities", capabilities},
         {"categories", allCategories(state)},
         {"editable_fields", editable},
         {"choices", choices()}});
}

// Works in two passes: the first only checks, the second only writes. A new check belongs above
// the line that records the body, or a refusal could leave some assets changed and others not.
DemoResponse bulk(DemoState &state, const DemoRequest &request)
{
    Admitted admitted = admit(state, request, DemoAssetControl::kBulk);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoAccount &account = *std::get<const DemoAccount *>(admitted);
    const QJsonObject body = request.json().value_or(QJsonDocument()).object();
    const QString operation = body.value("operation").toString();
    // The name is used further down as a capability key and as a lifecycle value, so it has to be
    // one of these five.
    if (operation != u"edit" && operation != u"move" && operation != u"activate"
        && operation != u"deactivate" && operation != u"activation_ready")
        return DemoResponse::error(400, QStringLiteral("Unknown bulk operation."));
    auto checked = bulkAssets(state, account, body, true);
    if (auto *refusal = std::get_if<DemoResponse>(&checked))
        return *refusal;
    const QStringList ids = std::get<QStringList>(checked);
    QJsonObject fields = body.value("fields").toObject();
    // A move is turned into an edit of the single field site_id, and other fields in the request
    // are dropped. The site must be among those sitesFor gives for this selection, the same source
    // bulkOptions offers from.
    if (operation == u"move") {
        const QString site = body.value("site_id").toString();
        const QJsonArray offered = sitesFor(state, ids);
        const bool known
            = std::any_of(offered.begin(), offered.end(), [&site](const QJsonValue &s) {
                  return s.toObject().value("id").toString() == site;
              });
        if (!known)
            return DemoResponse::error(400, QStringLiteral("This site is not available."));
        fields = {{"site_id", site}};
    } else if (operation == u"edit" && fields.isEmpty()) {
        return DemoResponse::error(400, QStringLiteral("Choose the changes to save."));
    }
    // Every asset must permit the action before any changes.
    for (const QString &id : ids) {
        // For a move or a subscription action the name of the operation is also the name of the
        // capability, and a missing one counts as not permitted.
        const QJsonObject own = capabilitiesOf(state, id);
        const bool permitted = operation == u"edit"
            ? std::all_of(fields.begin(), fields.end(),
                          [&](const QJsonValueConstRef &) { return true; })
            : own.value(operation == u"move" ? QStringLiteral("move") : operation).toBool();
        if (!permitted)
            return DemoResponse::error(409, QStringLiteral("An asset cannot take this action."));
    }
    DemoAssetControl &panel = control(state);
    // The body is kept only once everything has passed, so bulkWrites holds no refused request.
    panel.bulkWrites.append(body);
    QJsonArray items;
    for (const QString &id : ids) {
        if (operation == u"edit" || operation == u"move") {
            applyFields(state, account, id, fields);
        } else {
            // Activating stores "active"; the other two operations are stored under their own
            // names.
            panel.lifecycles.insert(
                id, operation == u"activate" ? QStringLiteral("active") : operation);
            // An asset without an entry counts as revision 1, so its first change stores 2. The
            // right side is evaluated before operator[] adds the missing entry, so value() still
            // finds none and uses the 1.
            panel.revisions[id] = panel.revisions.value(id, 1) + 1;
            recordChange(state, account, id, QStringLiteral("Subscription changed"),
                         {changeRow(QStringLiteral("Subscription"), QJsonValue(), operation)});
            panel.push(structureChange(state, id, "update"));
        }
        // The row is read after the write and shows the new state, in the order the assets were
        // sent.
        items.append(demoAssetControlRow(state, id));
    }
    return enveloped(state, account,
                     {{"operation", operation},
                      {"applied_ids", QJsonArray::fromStringList(ids)},
                      {"items", items}});
}

} // namespace demo_asset_control
