/*
 * Signs kiosk operators in by PIN and hands out passes that stand for the PIN afterwards, all
 * against a fixed table of operators. A PIN arrives either at the sign-in route, where it has to
 * pick one operator out of those allowed on the asset, or in demoKioskPinRefusal() with the
 * operator already named. Both ways go through check(), which looks at the switches and the
 * cool-down before it compares a hash. Success stores a pass in DemoKioskPins, and
 * demoKioskPassRefusal() accepts it for the same operator and asset until it expires. Failures and
 * cool-downs sit in that same state under limitKey(), so both ways in count towards one limit.
 */
#include "tools/demo_platform/routes/kiosk_pin_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/online_prestart_support.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

struct FixtureOperator
{
    qint64 id;
    const char *name;
    // Made with Python's hashlib.pbkdf2_hmac at a demo's iteration count.
    const char *hash;
    // Has to equal the length of the PIN behind the hash: check() skips an operator whose length
    // differs from the PIN typed, so a wrong value here would make the right PIN fail.
    int pinLength;
    bool locked;
    // Also signs in for the second offline asset.
    bool secondOffline;
};

// Ids must stay unique, since fixtureOperator() returns the first match. The table lives as long
// as the program, so the pointers into it held by candidate lists and Checked stay valid.
const FixtureOperator kOperators[] = {
    {201, "Ana Lopez",
     "pbkdf2_sha256$1000$kioskAna01$1bwXezfx5WCWnDJMDC6opFlZSdAUsEnROd0+16hQxD4=", 4, false, false},
    {202, "Ben Carter",
     "pbkdf2_sha256$1000$kioskBen02$OUf4iiNn4riISNHCUcFnusXz24bGNKQviB8kXnvCWiE=", 6, false, false},
    {203, "Chris Ng",
     "pbkdf2_sha256$1000$kioskChris03$5RVp6hsSHQhe20tksWul4msfKCihk38VKNqs1eYfKso=", 12, false,
     false},
    {204, "Dana Ortiz",
     "pbkdf2_sha256$1000$kioskDana04$0mmr/URTVssAghS1LnJGJ8RbsvxG+jfP74hyG0+HIQI=", 6, true, false},
    {205, "Eli Brooks",
     "pbkdf2_sha256$1000$kioskEli05$G/9Q4Y4AuyzmfPebtog4NrDg28NxqlE3h3MiCapxJk8=", 6, false, true},
    {206, "Fay Dunn",
     "pbkdf2_sha256$1000$kioskFay06$v21B50VbIXfX6euwh+DfZ6vpHOjva2MMt40d1/uc+Ig=", 6, false, true},
};

// Null for an id that is not in the table, including the 0 that a missing "operator_id" is read
// as.
const FixtureOperator *fixtureOperator(qint64 id)
{
    for (const FixtureOperator &person : kOperators) {
        if (person.id == id)
            return &person;
    }
    return nullptr;
}

// The first two offline assets of the account and its first online-only one.
struct FixtureAssets
{
    QList<qint64> offline;
    std::optional<qint64> online;
};

// Follows the order of demoHandsetAssets(), so that order decides which assets the operators get.
// With offline 1, online-only 2, offline 3, offline 4 and online-only 5, the result is offline {1,
// 3} and online 2.
FixtureAssets fixtureAssets(DemoState &state, const DemoAccount &account)
{
    FixtureAssets assets;
    for (const QJsonValue &value : demoHandsetAssets(state, account)) {
        const QJsonObject asset = value.toObject();
        const qint64 id = asset.value(QStringLiteral("id")).toInteger();
        // An asset without the flag counts as offline eligible.
        if (!asset.value(QStringLiteral("offline_eligible")).toBool(true)) {
            if (!assets.online)
                assets.online = id;
        } else if (assets.offline.size() < 2) {
            assets.offline.append(id);
        }
    }
    return assets;
}

QList<qint64> offlineAssetsOf(const FixtureOperator &person, const FixtureAssets &assets)
{
    // mid() returns what there is, so an account with one offline asset gives one id and an
    // account with none gives an empty list.
    return assets.offline.mid(0, person.secondOffline ? 2 : 1);
}

// Every operator may use the online-only asset; the offline ones depend on the person. An unset
// `online` equals no id, so an account without such an asset needs no extra test.
bool signsInFor(const FixtureOperator &person, const FixtureAssets &assets, qint64 assetId)
{
    return assets.online == assetId || offlineAssetsOf(person, assets).contains(assetId);
}

QJsonArray idsJson(const QList<qint64> &ids)
{
    QJsonArray array;
    for (const qint64 id : ids)
        array.append(id);
    return array;
}

// A Django PBKDF2-SHA256 hash checked the way the platform checks it.
bool pinMatches(const FixtureOperator &person, const QString &pin)
{
    // Splits on "$" into the algorithm, the iteration count, the salt and the Base64 digest, at
    // indexes 0 to 3. The salt is used as text, not decoded.
    const QStringList parts = QString::fromLatin1(person.hash).split(u'$');
    const QByteArray expected = QByteArray::fromBase64(parts.value(3).toLatin1());
    // Derives as many bytes as the stored digest has, so the two can be compared byte for byte.
    const QByteArray derived = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, pin.toUtf8(), parts.value(2).toUtf8(), parts.value(1).toInt(),
        quint64(expected.size()));
    // Gathers the differences of all bytes instead of stopping at the first, so the time taken
    // does not tell how much of the digest agreed. A difference in length alone already makes the
    // result non-zero.
    int difference = derived.size() ^ expected.size();
    for (qsizetype i = 0; i < qMin(derived.size(), expected.size()); ++i)
        difference |= derived.at(i) ^ expected.at(i);
    return difference == 0;
}

// Null when the token is not one the handset API has on record.
const DemoAccount *accountOfToken(DemoState &state, const QString &token)
{
    const DemoHandsetApi &api = state.feature<DemoHandsetApi>();
    const auto found = api.tokens.constFind(token);
    return found == api.tokens.constEnd() ? nullptr : state.account(*found);
}

// Wrong PINs are counted per token and asset together, so a cool-down on one asset leaves the same
// handset free to sign in for another.
QString limitKey(const QString &token, qint64 assetId)
{
    // The token is a secret: the key holds its digest only.
    return QString::fromLatin1(
               QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex())
        + u'/' + QString::number(assetId);
}

DemoResponse coolingDown()
{
    return onlinePrestartRefusal(
        429, QStringLiteral("Too many wrong PINs. Wait a minute and try again."),
        QStringLiteral("pin_rate_limited"));
}

DemoResponse notRecognised()
{
    return onlinePrestartRefusal(401, QStringLiteral("That PIN was not recognised."),
                                 QStringLiteral("pin_not_recognised"));
}

DemoResponse pinLocked()
{
    return onlinePrestartRefusal(423, QStringLiteral("This PIN is locked. Ask your supervisor."),
                                 QStringLiteral("pin_locked"));
}

DemoResponse pinRequired()
{
    return onlinePrestartRefusal(401, QStringLiteral("Enter your PIN to carry on."),
                                 QStringLiteral("pin_required"));
}

// The switches and a running cool-down, before any PIN is looked at.
std::optional<DemoResponse> closed(DemoKioskPins &pins, const QString &key)
{
    // The order decides the answer when several apply: a stopped screen wins over locked PINs, and
    // both win over a cool-down.
    if (pins.screenLocked)
        return onlinePrestartRefusal(
            423, QStringLiteral("This screen has stopped taking PINs. Ask your supervisor."),
            QStringLiteral("screen_locked"));
    if (pins.pinLocked)
        return pinLocked();
    const auto until = pins.coolingUntil.constFind(key);
    // An entry whose time has passed is simply ignored; the next cool-down for the key overwrites
    // it.
    if (until != pins.coolingUntil.constEnd() && QDateTime::currentDateTimeUtc() < *until)
        return coolingDown();
    return std::nullopt;
}

// Records one failure and picks the answer. Wrong PINs at 0, 10, 20 and 30 seconds each get 401; a
// fifth at 40 seconds gets 429 itself and closes the key until 100 seconds.
DemoResponse wrongPin(DemoKioskPins &pins, const QString &key)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QDateTime> &failures = pins.failures[key];
    // Drops failures that have left the window before counting; one exactly 300 seconds old is
    // already out.
    failures.removeIf([&now](const QDateTime &at) {
        return at.secsTo(now) >= DemoKioskPins::kFailureWindow.count();
    });
    failures.append(now);
    if (failures.size() < DemoKioskPins::kFailureLimit)
        return notRecognised();
    // Starts the count afresh, so that after the cool-down it again takes the full number of
    // failures to trigger the next one.
    failures.clear();
    pins.coolingUntil.insert(key, now.addSecs(DemoKioskPins::kCoolDown.count()));
    return coolingDown();
}

// Issues a pass bound to one operator and one asset. The expiry is fixed here, so a later change
// of `sessionLifetime` affects new passes only.
QString newPass(DemoKioskPins &pins, qint64 operatorId, qint64 assetId)
{
    QByteArray bytes(32, Qt::Uninitialized);
    // Fills the 32 bytes as eight 32-bit words from the system's generator. The size has to stay a
    // multiple of four, or the last bytes would be left uninitialised.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / sizeof(quint32));
    // The URL-safe alphabet without padding gives 43 characters that can travel in a header
    // unchanged.
    const QString pass = QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    pins.passes.insert(pass,
                       {operatorId, assetId,
                        QDateTime::currentDateTimeUtc().addSecs(pins.sessionLifetime.count())});
    return pass;
}

// Holds either the operator or the refusal: `person` is null whenever `refused` is set, so callers
// test `refused` before they use it.
struct Checked
{
    const FixtureOperator *person = nullptr;
    std::optional<DemoResponse> refused;
};

// The one operator among `candidates` whose PIN this is.
Checked check(DemoKioskPins &pins, const QString &key, const QString &pin,
              const QList<const FixtureOperator *> &candidates)
{
    // Counted before the switches and the cool-down, so refused attempts are included.
    ++pins.checks;
    if (std::optional<DemoResponse> refusal = closed(pins, key))
        return {nullptr, refusal};
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    QList<const FixtureOperator *> matches;
    // A PIN that is empty, too long or not all digits matches nobody and so counts as a wrong PIN.
    // Comparing lengths first avoids a costly key derivation for operators who cannot match.
    if (digits.match(pin).hasMatch()) {
        for (const FixtureOperator *person : candidates) {
            if (person->pinLength == pin.size() && pinMatches(*person, pin))
                matches.append(person);
        }
    }
    if (matches.isEmpty())
        return {nullptr, wrongPin(pins, key)};
    // Happens when 205 and 206 are both candidates and "111222" is typed. It is not counted as a
    // failure, and earlier failures stay on record.
    if (matches.size() > 1)
        return {
            nullptr,
            onlinePrestartRefusal(409,
                                  QStringLiteral("This PIN cannot identify one operator. Ask your "
                                                 "supervisor."),
                                  QStringLiteral("pin_ambiguous"))};
    // Tested only after the PIN has matched, so a wrong PIN for a locked operator gets the
    // ordinary wrong-PIN answer and does not reveal the lock.
    if (matches.first()->locked)
        return {nullptr, pinLocked()};
    // A correct PIN wipes the earlier failures of this handset and asset.
    pins.failures.remove(key);
    ++pins.accepted;
    return {matches.first(), std::nullopt};
}

// A body that is not a JSON object becomes an empty one, so its PIN reads as empty and is handled
// as a wrong PIN.
QJsonObject bodyOf(const DemoRequest &request)
{
    const auto json = request.json();
    return json && json->isObject() ? json->object() : QJsonObject();
}

DemoResponse pinSignIn(DemoState &state, const DemoRequest &request)
{
    DemoKioskPins &pins = state.feature<DemoKioskPins>();
    // Comes before `failNext`, so a 404 from this switch does not use up a queued status.
    if (pins.notFound)
        return DemoResponse::error(404);
    // Taken before the handset is admitted, so a request with a bad credential uses up an entry
    // too.
    if (!pins.failNext.isEmpty()) {
        const int status = pins.failNext.takeFirst();
        return onlinePrestartRefusal(status, QStringLiteral("Demo failure %1").arg(status));
    }
    const DemoOnlinePrestartCaller caller = admitOnlinePrestartHandset(state, request);
    if (caller.refused)
        return *caller.refused;
    const qint64 assetId = request.pathParameter(QStringLiteral("id")).toLongLong();
    if (!demoHandsetAsset(state, *caller.account, assetId))
        return onlinePrestartRefusal(404, QStringLiteral("Asset not found."));
    const FixtureAssets assets = fixtureAssets(state, *caller.account);
    // For an asset outside the fixture's choice this stays empty, and then every PIN is answered
    // as wrong.
    QList<const FixtureOperator *> candidates;
    for (const FixtureOperator &person : kOperators) {
        if (signsInFor(person, assets, assetId))
            candidates.append(&person);
    }
    const QString pin = bodyOf(request).value(QStringLiteral("pin")).toString();
    const Checked checked = check(pins, limitKey(caller.token, assetId), pin, candidates);
    if (checked.refused)
        return *checked.refused;
    return DemoResponse::json(QJsonObject {
        {QStringLiteral("operator"),
         QJsonObject {{QStringLiteral("website_user_id"), checked.person->id},
                      {QStringLiteral("full_name"), QString::fromUtf8(checked.person->name)}}},
        {QStringLiteral("pin_session"), newPass(pins, checked.person->id, assetId)}});
}

} // namespace

void DemoKioskPins::expireSessions()
{
    passes.clear();
}

QJsonArray demoKioskOperators(DemoState &state, const DemoAccount &account)
{
    const FixtureAssets assets = fixtureAssets(state, account);
    // Worked out anew on each call, so a locked operator's time stays a day ahead.
    const QDateTime lockedUntil = QDateTime::currentDateTimeUtc().addDays(1);
    QJsonArray operators;
    for (const FixtureOperator &person : kOperators) {
        // Operators are listed even when the account has no offline asset; their "asset_ids" is
        // then empty.
        QJsonObject entry {{QStringLiteral("website_user_id"), person.id},
                           {QStringLiteral("full_name"), QString::fromUtf8(person.name)},
                           {QStringLiteral("pin_hash"), QString::fromLatin1(person.hash)},
                           {QStringLiteral("pin_length"), person.pinLength},
                           {QStringLiteral("asset_ids"), idsJson(offlineAssetsOf(person, assets))}};
        entry.insert(QStringLiteral("locked_until"),
                     person.locked ? QJsonValue(lockedUntil.toString(Qt::ISODate))
                                   : QJsonValue(QJsonValue::Null));
        operators.append(entry);
    }
    return operators;
}

QJsonArray demoOnlineOperators(DemoState &state, const DemoAccount &account)
{
    const FixtureAssets assets = fixtureAssets(state, account);
    QJsonArray operators;
    // Without an online-only asset nobody can be checked by the platform, so the list is empty.
    if (!assets.online)
        return operators;
    for (const FixtureOperator &person : kOperators)
        operators.append(QJsonObject {{QStringLiteral("website_user_id"), person.id},
                                      {QStringLiteral("full_name"), QString::fromUtf8(person.name)},
                                      {QStringLiteral("pin_length"), person.pinLength},
                                      {QStringLiteral("asset_ids"), QJsonArray {*assets.online}}});
    return operators;
}

std::optional<QString> demoKioskOperatorName(qint64 websiteUserId)
{
    const FixtureOperator *person = fixtureOperator(websiteUserId);
    if (!person)
        return std::nullopt;
    return QString::fromUtf8(person->name);
}

std::optional<DemoResponse> demoKioskPinRefusal(DemoState &state, const QString &handsetToken,
                                                qint64 assetId, const QJsonObject &identity,
                                                QJsonObject *reply)
{
    if (identity.value(QStringLiteral("mode")).toString() != u"pin")
        return std::nullopt;
    const qint64 operatorId = identity.value(QStringLiteral("operator_id")).toInteger();
    const QJsonValue pin = identity.value(QStringLiteral("pin"));
    // A "pin" of any other type, or none, means the caller relies on its pass. An empty string is
    // still a PIN and counts as a wrong one.
    if (!pin.isString())
        return demoKioskPassRefusal(state, assetId, operatorId,
                                    identity.value(QStringLiteral("pin_session")).toString());
    DemoKioskPins &pins = state.feature<DemoKioskPins>();
    const DemoAccount *account = accountOfToken(state, handsetToken);
    const FixtureOperator *person = fixtureOperator(operatorId);
    // Refused before check(), so an operator who is not allowed here adds neither to `checks` nor
    // to the failures.
    if (!account || !person || !signsInFor(*person, fixtureAssets(state, *account), assetId))
        return onlinePrestartRefusal(403,
                                     QStringLiteral("This operator cannot sign in for this asset."),
                                     QStringLiteral("operator_not_allowed"));
    // The only candidate is the named operator, so a shared PIN is not ambiguous: "111222" with
    // operator 205 is accepted here, while the sign-in route answers 409.
    const Checked checked
        = check(pins, limitKey(handsetToken, assetId), pin.toString(), QList {person});
    if (checked.refused)
        return checked.refused;
    // Without a `reply` the PIN is still proved, but no pass is made.
    if (reply)
        reply->insert(QStringLiteral("pin_session"), newPass(pins, operatorId, assetId));
    return std::nullopt;
}

// Each way a pass can fail gets the same "pin_required", without saying which. The lock switches
// and the cool-down are not consulted, so a pass issued earlier still counts.
std::optional<DemoResponse> demoKioskPassRefusal(DemoState &state, qint64 assetId,
                                                 qint64 operatorId, const QString &pass)
{
    const DemoKioskPins &pins = state.feature<DemoKioskPins>();
    const auto found = pins.passes.constFind(pass);
    // The end test has to precede the uses of `found`. A pass is already refused at the very
    // moment it expires.
    if (pass.isEmpty() || found == pins.passes.constEnd() || found->operatorId != operatorId
        || found->assetId != assetId || QDateTime::currentDateTimeUtc() >= found->expires)
        return pinRequired();
    return std::nullopt;
}

void registerKioskPinRoutes(Router &router, DemoState &state)
{
    // The handler keeps this pointer, so `state` has to outlive the router.
    DemoState *platform = &state;
    router.add("POST", QStringLiteral("/api/v1/prestart/online/assets/<id>/pin-signin/"),
               [platform](const DemoRequest &request) { return pinSignIn(*platform, request); });
}
