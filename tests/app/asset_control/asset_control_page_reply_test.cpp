// A page of assets read from its text against the same reply read through
// Qt's objects: the same rows and snapshots, or the same refusal.
#include "app/asset_control/data/asset_control_page_reply.h"
#include "app/platform_data/live_map_exception.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// What a reading gives, as text, or its refusal.
QString outcomeOf(const std::function<AssetControlPage()> &read)
{
    // Only a format refusal becomes text. Any other exception passes through and fails the test,
    // so it can't be mistaken for a refusal that both readers share.
    try {
        const AssetControlPage page = read();
        // Absent optional values are written as "-" or -1, which keeps a missing text apart from
        // an empty one when the two outcomes are compared.
        QStringList parts {page.nextCursor.value_or(u"-"_qs),
                           QString::number(page.counts.of(AssetControlStatus::all)),
                           page.scope.key(),
                           page.query,
                           page.sort,
                           page.category,
                           QString::number(page.totalMatching.value_or(-1))};
        for (const AssetControlAsset &asset : page.items) {
            parts << asset.id << asset.reference << asset.name << asset.clientId.value_or(u"-"_qs)
                  << asset.clientName << asset.customerId.value_or(u"-"_qs)
                  << asset.siteId.value_or(u"-"_qs) << asset.statusLabel() << asset.serialNumber
                  << asset.imei << asset.trackerLabel << asset.revision
                  << asset.capabilities.editableFields.join(u',') << asset.categoryIds().join(u',')
                  << QString::number(asset.engineHours.value_or(-1))
                  << QString::number(asset.odometer.value_or(-1))
                  << QString::fromUtf8(
                         QJsonDocument(asset.snapshot()).toJson(QJsonDocument::Compact));
            for (const auto &[label, value] : asset.specifications())
                parts << label + u'=' + value;
        }
        return parts.join(u'|');
    } catch (const AssetControlFormatException &error) {
        // The message is part of the outcome, so two readers that refuse the same reply for
        // different reasons do not match.
        return u"refused: "_qs + error.message();
    }
}

// The snapshot is spliced in as raw text, not as a checked value. A case can therefore close it
// early and add a second "snapshot" key, which a QJsonObject could not hold. Text passed as more
// has to begin with a comma, because it follows the name directly.
QByteArray row(const QByteArray &id, const QByteArray &snapshot, const QByteArray &more = {})
{
    return R"j({"id":")j" + id
        + R"j(","client_id":"8","subscription_status":{"code":"active","label":""},"reference":"R)j"
        + id + R"j(","name":"Asset")j" + more + R"j(,"snapshot":)j" + snapshot + "}";
}

// Writes counts both as the total and as the active count with the others at 0, so the sum agrees:
// "2" gives all 2 and active 2. The items are raw text too, which lets a case send the key twice.
QByteArray page(const QByteArray &items, const QByteArray &counts = "1")
{
    return R"j({"counts":{"all":)j" + counts + R"j(,"active":)j" + counts
        + R"j(,"activation_ready":0,"deactivated":0},"items":)j" + items
        + R"j(,"scope":{"type":"all"},"query":"","status":"all","version":1})j";
}

// The separator goes between the copies only, so three copies of "0" with a comma give 0,0,0, and
// no copies give empty text.
QByteArray repeated(const QByteArray &text, int times, const QByteArray &separator = {})
{
    QByteArrayList parts;
    for (int index = 0; index < times; ++index)
        parts << text;
    return parts.join(separator);
}

// Each level is one object, with the number 1 inside the innermost: nested(2) gives {"a":{"a":1}}.
QByteArray nested(int levels)
{
    return repeated(R"j({"a":)j", levels) + "1" + repeated("}", levels);
}

} // namespace

TEST(AssetControlPageReplyTest, TheTextReaderReadsAsQtObjectsDo)
{
    // The ids are numbers here while the row sends them as text, so the identity comparison has to
    // treat 5 and "5" alike.
    const QByteArray plain = R"j({"id":5,"client_id":8,"site_id":null,"location":{"lat":-27.4}})j";
    // Gathers what a text reader must decode by itself: an escaped letter inside a key, which
    // makes it "key", a surrogate pair, an exponent, nested lists and the largest signed 64-bit
    // integer. In a raw string the escapes reach the JSON reader untouched.
    const QByteArray busy
        = R"j({"id":"6","client_id":"8","manufacturer_details":{"make":" Cat ","model":"320"},"events":[{"code":1,"text":"Ign\u00e9"},[true,null,1e3]],"k\u0065y":"\ud83d\ude00","big":9223372036854775807})j";
    // The character takes four bytes in UTF-8 but two units in UTF-16, so 8000 of them make 16000
    // units from 32000 bytes. One more gives 16002, and a reader that counted bytes or characters
    // would part from Qt's here.
    const QByteArray astral = repeated("\xf0\x9f\x98\x80", 8000);
    // The names tell what is odd about a reply, not whether it is accepted. The loop below demands
    // only that both readers agree, so a limit changed in one of them alone shows up as a
    // mismatch.
    const struct
    {
        const char *name;
        QByteArray reply;
    } cases[] = {
        {"two rows with their snapshots",
         page(
             "[" + row("5", plain) + ","
                 + row(
                     "6", busy,
                     R"j(,"revision":"r1","readings":{"engine_hours":{"unit":"h","value":12.5},"odometer_km":{"unit":"km"}},"categories":[{"id":"3","name":"Cranes"}],"capabilities":{"editable_fields":["name"],"move":true},"unknown":{"deep":[1,2,{"x":null}]})j")
                 + "]",
             "2")},
        {"a repeated key in a snapshot counts as sent last",
         page("[" + row("5", R"j({"client_id":"7","extra":[1,2],"client_id":"8","extra":3})j")
              + "]")},
        {"a repeated snapshot counts as sent last",
         page("[" + row("6", R"j("text","snapshot":{"id":6})j") + "]")},
        {"a snapshot object repeated as text",
         page("[" + row("5", R"j({"id":5},"snapshot":"text")j") + "]")},
        {"a snapshot identity that differs", page("[" + row("5", R"j({"client_id":7})j") + "]")},
        {"a snapshot identity that is an object",
         page("[" + row("5", R"j({"id":{"v":5}})j") + "]")},
        {"a snapshot 12 levels deep", page("[" + row("5", nested(12)) + "]")},
        {"a snapshot 13 levels deep", page("[" + row("5", nested(13)) + "]")},
        {"a snapshot of 5006 values",
         page("["
              + row(
                  "5",
                  "{" +
                      [] {
                          QByteArrayList lists;
                          // Five lists of 1000 zeros, the lists themselves and the outer object
                          // make 5000 + 5 + 1 = 5006 values. No list exceeds 1000 items, so the
                          // total is tested apart from the length of a list.
                          for (int index = 0; index < 5; ++index)
                              lists << "\"l" + QByteArray::number(index) + "\":["
                                      + repeated("0", 1000, ",") + "]";
                          return lists.join(',');
                      }()
                      + "}")
              + "]")},
        {"a snapshot list of 1001 items",
         page("[" + row("5", R"j({"l":[)j" + repeated("0", 1001, ",") + "]}") + "]")},
        {"a snapshot object of 257 entries",
         page("["
              + row(
                  "5",
                  "{" +
                      [] {
                          QByteArrayList entries;
                          // The index keeps the keys distinct, k0 to k256; repeated keys would
                          // collapse into fewer entries.
                          for (int index = 0; index < 257; ++index)
                              entries << "\"k" + QByteArray::number(index) + "\":0";
                          return entries.join(',');
                      }()
                      + "}")
              + "]")},
        {"snapshot text of 16000 units",
         page("[" + row("5", R"j({"t":")j" + astral + "\"}") + "]")},
        {"snapshot text of 16002 units",
         page("[" + row("5", R"j({"t":")j" + astral + "\xf0\x9f\x98\x80\"}") + "]")},
        {"snapshot text with NUL", page("[" + row("5", R"j({"t":"a\u0000b"})j") + "]")},
        {"a snapshot key with a control character",
         page("[" + row("5", R"j({"a\u0001":1})j") + "]")},
        {"a snapshot key of 201 units",
         page("[" + row("5", "{\"" + repeated("k", 201) + "\":1}") + "]")},
        {"an integer beyond 64 bits in a snapshot, which only Qt's reader holds",
         page("[" + row("5", R"j({"n":123456789012345678901234567890})j") + "]")},
        {"a snapshot that is no object", page("[" + row("5", "[1]") + "]")},
        {"no snapshot",
         page(R"j([{"id":"5","subscription_status":{"code":"active","label":""}}])j")},
        {"a row that is no object", page("[" + row("5", plain) + ",7]", "2")},
        {"a repeated asset", page("[" + row("5", plain) + "," + row("5", plain) + "]", "2")},
        {"a repeated asset before a bad row",
         page("[" + row("5", plain) + "," + row("5", plain) + ",7]", "2")},
        {"bad counts before bad items",
         R"j({"counts":{"all":9,"active":0,"activation_ready":0,"deactivated":0},"items":[7]})j"},
        {"items that are no list", page(R"j({"a":1})j")},
        {"101 items", page("[" + repeated(row("5", plain), 101, ",") + "]")},
        {"a repeated items list counts as sent last",
         page(R"j(7,"items":[)j" + row("5", plain) + "]")},
        {"no items",
         R"j({"counts":{"all":0,"active":0,"activation_ready":0,"deactivated":0},"scope":{"type":"all"}})j"},
    };
    for (const auto &[name, reply] : cases) {
        SCOPED_TRACE(name);
        const QJsonObject whole = QJsonDocument::fromJson(reply).object();
        // An object that Qt can't parse comes back empty, so this catches a mistyped case before
        // two failed readings could pass as agreement.
        ASSERT_FALSE(whole.isEmpty()) << reply.left(400).constData();
        // Built outside outcomeOf, so a reply refused as malformed at this stage fails the test
        // instead of counting as an outcome.
        const AssetControlPageReply text(reply);
        QJsonObject envelope = whole;
        // The items are taken from a copy, as the whole object is still needed for Qt's reading
        // below.
        envelope.remove(u"items"_qs);
        EXPECT_EQ(text.envelope(), envelope);
        EXPECT_EQ(outcomeOf([&text] { return text.read(); }),
                  outcomeOf([&whole] { return AssetControlPage::fromJson(whole); }));
    }
}

TEST(AssetControlPageReplyTest, ASnapshotReadFromTextIsMadeOnceWhereverItIsUsed)
{
    // The reply object and its bytes are gone once this statement ends, so the page has to keep
    // whatever its snapshots are still to be made from.
    const AssetControlPage read
        = AssetControlPageReply(page("[" + row("5", R"j({"id":5,"note":"a"})j") + "]")).read();
    // Copied before anyone has asked for the snapshot, so the copy can't simply inherit a finished
    // one.
    const AssetControlAsset copy = read.items.first();
    const QJsonObject &made = read.items.first().snapshot();
    EXPECT_EQ(made, (QJsonObject {{"id", 5}, {"note", "a"}}));
    // Compares addresses, not contents: the row and its copy must hand out the very same object.
    EXPECT_EQ(&copy.snapshot(), &made);
}

TEST(AssetControlPageReplyTest, TextThatIsNoJsonObjectIsRefusedAsThePlatformClientDoes)
{
    // Qt's JSON reader gives up beyond 1024 nested levels, and 1030 lists go past that.
    const QByteArray deep = repeated("[", 1030) + repeated("]", 1030);
    // The refusal has to come from the constructor, before read() is called, even when the fault
    // lies deep in a row: the last body has a hundred good rows before a number with a leading
    // zero. The others are a list at the top, a number ending in its point, a raw control
    // character in a string, a second object after the first, and nesting that is too deep.
    for (const QByteArray &body :
         {QByteArray("[]"), page("[" + row("5", R"j({"n":1.})j") + "]"),
          page("[" + row("5", "{\"t\":\"\x01\"}") + "]"), page("[]") + " {}",
          page("[" + row("5", "{\"d\":" + deep + "}") + "]"),
          page("[" + repeated(row("5", "{}"), 100, ",") + ",{\"n\":01}]")})
        EXPECT_THROW(AssetControlPageReply {body}, LiveMapException) << body.left(200).constData();
}
