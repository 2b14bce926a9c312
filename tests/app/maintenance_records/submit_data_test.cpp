/*
 * Checks how a filled editor form becomes the data to send, or a refusal in its place. Small
 * builders set up forms per section and action, outcome() runs maintenanceSubmitData() on them and
 * flattens the result to one string, and most tests compare that string with the expected JSON or
 * refusal. Further tests cover the completion checks, saved drafts, the time zone of a service day
 * and the signature.
 */
#include "app/maintenance/records/maintenance_submit_data.h"

#include "tests/app/maintenance_records/records_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using S = MaintenanceSection;

// Keys sorted at every level, as the client sends them.
MaintenanceValue sorted(const MaintenanceValue &value)
{
    // List order carries meaning, as with questions and answers, so the items stay in place and
    // only the keys inside them are sorted.
    if (value.isList()) {
        MaintenanceValue::List items;
        for (const MaintenanceValue &item : value.items())
            items.push_back(sorted(item));
        return MaintenanceValue::list(std::move(items));
    }
    if (!value.isMap())
        return value;
    MaintenanceValue::Map members;
    for (const auto &[key, member] : value.members())
        members.emplace_back(key, sorted(member));
    // Without this, a comparison would depend on the order in which the members were added.
    std::sort(members.begin(), members.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    return MaintenanceValue::map(std::move(members));
}

// The sent data as JSON, or the refusal.
QString outcome(const MaintenanceEditorForm &form, bool saveDraft = false)
{
    // The JSON begins with a brace and the refusals are plain sentences, so one string can hold
    // either without confusion.
    const MaintenanceSubmitData submit = maintenanceSubmitData(form, saveDraft);
    if (submit.refused())
        return submit.refusal;
    return QString::fromUtf8(sorted(submit.data).toJson());
}

MaintenanceEditorForm form(S section, const QString &action,
                           std::optional<MaintenanceRecord> record = std::nullopt)
{
    MaintenanceEditorForm form;
    form.section = section;
    form.action = action;
    form.record = std::move(record);
    return form;
}

// The texts cover three outcomes: " Brakes " is sent trimmed, the empty engine_hours is left out,
// and 1200.5 goes out as a number. The stored priority is Urgent, so the two arguments decide
// whether that value survives.
MaintenanceEditorForm orderEdit(const QString &priority, bool touched)
{
    MaintenanceRecord order = record(S::orders, recordMap({{u"status"_qs, u"5"_qs}}));
    order.priority = u"Urgent"_qs;
    MaintenanceEditorForm f = form(S::orders, u"save"_qs, order);
    f.texts = {{u"title"_qs, u" Brakes "_qs},
               {u"details"_qs, u"Squeal"_qs},
               {u"engine_hours"_qs, u""_qs},
               {u"odometer"_qs, u"1200.5"_qs}};
    f.selectKeys = {u"asset_id"_qs, u"guide_id"_qs, u"priority"_qs, u"status"_qs};
    f.values = {{u"asset_id"_qs, u"12"_qs},
                {u"guide_id"_qs, u""_qs},
                {u"priority"_qs, priority},
                {u"status"_qs, u"5"_qs}};
    // This mark alone tells a priority the user emptied from one the form emptied by itself.
    if (touched)
        f.touchedSelects = {u"priority"_qs};
    return f;
}

TEST(MaintenanceSubmitData, WorkOrderPriorityTheFormDoesNotListIsKeptUntilChanged)
{
    // The form's save hook has emptied the unlisted "Urgent".
    EXPECT_EQ(outcome(orderEdit(u""_qs, false)),
              u"{\"asset_id\":\"12\",\"covered_by_contract\":false,\"details\":\"Squeal\","
              "\"guide_id\":null,\"odometer\":1200.5,\"priority\":\"Urgent\",\"status\":\"5\","
              "\"title\":\"Brakes\"}"_qs);
    // Once touched, the form's value wins: High is sent as chosen, and an empty choice becomes
    // null instead of the old Urgent.
    EXPECT_EQ(outcome(orderEdit(u"High"_qs, true)).contains(u"\"priority\":\"High\""), true);
    EXPECT_EQ(outcome(orderEdit(u""_qs, true)).contains(u"\"priority\":null"), true);
}

struct Case
{
    const char *name;
    MaintenanceEditorForm form;
    // JSON of the data, or the refusal.
    QString expected;
};

// The blank category is sent as an empty string. An empty reorderMin is left out of the data,
// while 0 for reorderMax is a real value and is sent.
MaintenanceEditorForm partCreate(const QString &reorderMin, const QString &reorderMax)
{
    MaintenanceEditorForm f = form(S::parts, u"create"_qs);
    f.texts = {{u"title"_qs, u"Pad"_qs},
               {u"category"_qs, u" "_qs},
               {u"unit_price"_qs, u"3"_qs},
               {u"reorder_min"_qs, reorderMin},
               {u"reorder_max"_qs, reorderMax}};
    return f;
}

// The record names its supplier as text and has no supplier_id. Untouched, the empty select is
// left out of the data, which leaves that name alone; touched, the chosen 3 is sent.
MaintenanceEditorForm partSave(bool touched)
{
    MaintenanceEditorForm f
        = form(S::parts, u"save"_qs, record(S::parts, recordMap({{u"supplier"_qs, u"Acme"_qs}})));
    f.selectKeys = {u"supplier_id"_qs};
    f.values = {{u"supplier_id"_qs, touched ? u"3"_qs : u""_qs}, {u"active"_qs, false}};
    if (touched)
        f.touchedSelects = {u"supplier_id"_qs};
    return f;
}

// The order member is rewritten from the position in the list, so the second question goes out
// with 1 instead of 9. It has no id, and none is made up for it.
MaintenanceEditorForm guideCreate()
{
    MaintenanceEditorForm f = form(S::guides, u"create"_qs);
    f.texts = {{u"title"_qs, u"Daily"_qs}};
    f.values = {{u"signature_required"_qs, true}};
    f.questions = {recordMap({{u"id"_qs, 5}, {u"title"_qs, u"Lights"_qs}}),
                   recordMap({{u"title"_qs, u"Horn"_qs}, {u"order"_qs, 9}})};
    return f;
}

// An empty rule_id is sent as null, whereas guide_id has no value at all and does not appear in
// the data. Blank notes are sent as an empty string.
MaintenanceEditorForm serviceCreate()
{
    MaintenanceEditorForm f = form(S::service, u"create"_qs);
    f.texts = {{u"due"_qs, u"2026-05-01"_qs}, {u"notes"_qs, u"  "_qs}};
    f.selectKeys = {u"asset_id"_qs, u"rule_id"_qs, u"guide_id"_qs};
    f.values = {{u"asset_id"_qs, u"3"_qs}, {u"rule_id"_qs, u""_qs}};
    return f;
}

// The form names just the line, 401, so the purchase_order_id of 40 in the result has to be looked
// up here. The 5 outstanding units are the most that can be received.
MaintenanceValue poLines()
{
    return recordMap({{u"purchase_orders"_qs,
                       recordList({recordMap({{u"id"_qs, 40},
                                              {u"status"_qs, u"partial"_qs},
                                              {u"outstanding"_qs, 5},
                                              {u"unit_cost"_qs, 2},
                                              {u"line_id"_qs, 401}})})}});
}

MaintenanceEditorForm receiveLine(const QString &line, const QString &quantity)
{
    MaintenanceEditorForm f = form(S::parts, u"receive_po"_qs, record(S::parts, poLines()));
    f.selectKeys = {u"line_id"_qs};
    f.values = {{u"line_id"_qs, line}};
    f.texts = {{u"quantity"_qs, quantity}};
    return f;
}

// Four units lie at location 2, with the quantity held as text. Writing off 4.5 is therefore
// refused, moving all 4 is allowed, and a move to location 2 is refused because the stock is
// already there.
MaintenanceEditorForm stockMove(const QString &action, const QString &quantity,
                                const QString &destination)
{
    const MaintenanceValue stock = recordMap(
        {{u"stock"_qs,
          recordList(
              {recordMap({{u"id"_qs, 8}, {u"quantity"_qs, u"4"_qs}, {u"location_id"_qs, 2}})})}});
    MaintenanceEditorForm f = form(S::parts, action, record(S::parts, stock));
    f.selectKeys = {u"stock_item_id"_qs, u"to_location_id"_qs};
    f.values = {{u"stock_item_id"_qs, u"8"_qs}, {u"to_location_id"_qs, destination}};
    f.texts = {{u"quantity"_qs, quantity}};
    return f;
}

// No covered value is set, so the data takes it from the record's covered_by_contract. The empty
// unit_price is omitted, not sent as zero.
MaintenanceEditorForm addPart(bool contract)
{
    MaintenanceEditorForm f
        = form(S::orders, u"add_part"_qs,
               record(S::orders, recordMap({{u"covered_by_contract"_qs, contract}})));
    f.texts = {{u"quantity"_qs, u"1"_qs}, {u"unit_price"_qs, u""_qs}};
    return f;
}

MaintenanceEditorForm withValues(MaintenanceEditorForm f, QHash<QString, MaintenanceValue> values)
{
    // Values under keys already present are replaced, so an override wins over what the builder
    // set.
    f.values.insert(values);
    return f;
}

TEST(MaintenanceSubmitData, DataOrRefusalPerSectionActionAndForm)
{
    const Case cases[] = {
        {"part: empty optional text sent, unlisted active defaults on", partCreate(u""_qs, u"0"_qs),
         u"{\"active\":true,\"category\":\"\",\"reorder_max\":0,\"title\":\"Pad\","
         "\"unit_price\":3}"_qs},
        {"part: target below the reorder minimum", partCreate(u"10"_qs, u"5"_qs),
         u"Target stock must be at least the reorder minimum."_qs},
        {"part: free-text supplier kept", partSave(false), u"{\"active\":false}"_qs},
        {"part: supplier chosen", partSave(true), u"{\"active\":false,\"supplier_id\":\"3\"}"_qs},
        {"guide: switches default, questions ordered", guideCreate(),
         u"{\"active\":true,\"allow_hours_update\":true,\"allow_kms_update\":true,"
         "\"questions\":[{\"id\":5,\"order\":0,\"title\":\"Lights\"},"
         "{\"order\":1,\"title\":\"Horn\"}],\"signature_required\":true,\"title\":\"Daily\"}"_qs},
        {"service notification create", serviceCreate(),
         u"{\"asset_id\":\"3\",\"due\":\"2026-05-01\",\"notes\":\"\",\"rule_id\":null}"_qs},
        {"receive 6 on a line with 5 outstanding", receiveLine(u"401"_qs, u"6"_qs),
         u"Receive no more than 5 units on this line."_qs},
        {"receive 5 on the line", receiveLine(u"401"_qs, u"5"_qs),
         u"{\"line_id\":\"401\",\"purchase_order_id\":\"40\",\"quantity\":5}"_qs},
        {"receive on no open line", receiveLine(u""_qs, u"1"_qs),
         u"Choose an open purchase order line."_qs},
        {"write off above stock on hand", stockMove(u"write_off_stock"_qs, u"4.5"_qs, u""_qs),
         u"The quantity exceeds the stock on hand at this location."_qs},
        {"transfer to the same location", stockMove(u"transfer_stock"_qs, u"1"_qs, u"2"_qs),
         u"Choose a different destination location."_qs},
        {"transfer elsewhere", stockMove(u"transfer_stock"_qs, u"4"_qs, u"3"_qs),
         u"{\"quantity\":4,\"stock_item_id\":\"8\",\"to_location_id\":\"3\"}"_qs},
        {"add part under contract, empty price left out", addPart(true),
         u"{\"covered\":true,\"quantity\":1}"_qs},
        {"add part, switch turned off", withValues(addPart(true), {{u"covered"_qs, false}}),
         u"{\"covered\":false,\"quantity\":1}"_qs},
        {"pause an active rule",
         form(S::rules, u"set_active"_qs, record(S::rules, recordMap({{u"active"_qs, true}}))),
         u"{\"active\":false}"_qs},
        {"assign assets untouched without a list",
         form(S::guides, u"assign_assets"_qs, record(S::guides, recordMap({}))),
         u"{\"asset_ids\":[]}"_qs},
        {"assign assets ticked",
         withValues(form(S::guides, u"assign_assets"_qs, record(S::guides, recordMap({}))),
                    {{u"asset_ids"_qs, recordList({u"3"_qs})}}),
         u"{\"asset_ids\":[\"3\"]}"_qs},
        {"create work order",
         form(S::service, u"create_work_order"_qs, record(S::service, recordMap({}))), u"{}"_qs},
    };
    for (const Case &c : cases) {
        // Names the row in a failure message, as the rows share one comparison.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(c.form), c.expected);
    }
}

MaintenanceValue question(int id, MaintenanceValue answer,
                          std::initializer_list<std::pair<QString, MaintenanceValue>> flags = {})
{
    MaintenanceValue::Map map {
        {u"id"_qs, id}, {u"title"_qs, u"Check "_qs + QString::number(id)}, {u"answer"_qs, answer}};
    for (const auto &flag : flags)
        map.push_back(flag);
    return MaintenanceValue::map(std::move(map));
}

// The usable value is held as text, like the other select keys, and comes out as a boolean in the
// data.
MaintenanceEditorForm completion(QList<MaintenanceValue> questions, bool usable,
                                 bool signatureRequired = false)
{
    MaintenanceEditorForm f
        = form(S::orders, u"complete"_qs,
               record(S::orders, recordMap({{u"signature_required"_qs, signatureRequired}})));
    f.texts = {{u"notes"_qs, u" Done "_qs}, {u"engine_hours"_qs, u""_qs}};
    f.selectKeys = {u"usable"_qs};
    f.values = {{u"usable"_qs, usable ? u"true"_qs : u"false"_qs}};
    f.questions = std::move(questions);
    return f;
}

TEST(MaintenanceSubmitData, CompletionRefusals)
{
    // A no fails the safety check in two ways: where a yes is required, and where the asset does
    // not still operate after a no.
    const MaintenanceValue mustPass = question(1, false, {{u"required_yes"_qs, true}});
    const MaintenanceValue stopsAsset = question(2, false, {{u"no_still_operates"_qs, false}});
    const MaintenanceValue photoOnYes = question(3, true, {{u"photo_required_on_yes"_qs, true}});
    const QString failedSafety
        = u"This inspection includes a failed safety check. The asset cannot be marked usable."_qs;

    EXPECT_EQ(outcome(completion({mustPass}, true)), failedSafety);
    EXPECT_EQ(outcome(completion({stopsAsset}, true)), failedSafety);
    // A plain no with neither flag is no safety failure, so usable may stay true. The opening
    // brace is enough to show that data came back.
    EXPECT_EQ(outcome(completion({question(4, false)}, true)).left(1), u"{"_qs);
    // The same failed answer is accepted once the asset is marked not usable.
    EXPECT_EQ(outcome(completion({mustPass}, false)),
              u"{\"answers\":[{\"answer\":false,\"id\":1,\"notes\":\"\",\"photos\":[]}],"
              "\"notes\":\"Done\",\"usable\":false}"_qs);

    // The photo rule holds even when the asset is not usable, and the message names the question
    // that lacks the photo, not the first one.
    EXPECT_EQ(outcome(completion({question(5, true), photoOnYes}, false)),
              u"Attach photo evidence for \"Check 3\" before completing."_qs);
    // One photo saved earlier meets the rule without a new one.
    const MaintenanceValue savedPhoto
        = question(3, true, {{u"photo_required_on_yes"_qs, true}, {u"photo_count"_qs, 1}});
    EXPECT_EQ(outcome(completion({savedPhoto}, false)).left(1), u"{"_qs);
    MaintenanceEditorForm picked = completion({photoOnYes}, true);
    // New photos are keyed by the question's id as text. Six are picked and the sixth is dropped,
    // which the closing bracket after "e" in the expected text proves.
    picked.newPhotos = {{u"3"_qs, {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs}}};
    EXPECT_TRUE(outcome(picked).contains(u"\"photos\":[\"a\",\"b\",\"c\",\"d\",\"e\"]"));

    MaintenanceEditorForm unsigned_ = completion({question(5, true)}, true, true);
    EXPECT_EQ(outcome(unsigned_), u"Draw the completion signature before completing."_qs);
    // The flag alone lifts the refusal; the image is added separately by
    // maintenanceWithSignature().
    unsigned_.signatureDrawn = true;
    EXPECT_EQ(maintenanceSubmitData(unsigned_, false).action, u"complete"_qs);
    EXPECT_FALSE(maintenanceSubmitData(unsigned_, false).refused());
}

TEST(MaintenanceSubmitData, SavingProgressSkipsTheChecksAndSendsUnansweredAsNull)
{
    // Completing with this form would be refused: question 2 fails a required yes while usable is
    // true, and the required signature is not drawn. As a draft it passes, and usable is left out
    // of the data.
    MaintenanceEditorForm f = completion(
        {question(1, nullptr), question(2, false, {{u"required_yes"_qs, true}})}, true, true);
    f.texts[u"notes"_qs] = u""_qs;
    const MaintenanceSubmitData draft = maintenanceSubmitData(f, true);
    EXPECT_EQ(draft.action, u"save_draft"_qs);
    EXPECT_EQ(QString::fromUtf8(sorted(draft.data).toJson()),
              u"{\"answers\":[{\"answer\":null,\"id\":1,\"notes\":\"\",\"photos\":[]},"
              "{\"answer\":false,\"id\":2,\"notes\":\"\",\"photos\":[]}],\"notes\":\"\"}"_qs);
}

TEST(MaintenanceSubmitData, ServiceDayIsLocalMidnightInUtc)
{
    MaintenanceEditorForm f
        = form(S::service, u"record_service"_qs, record(S::service, recordMap({})));
    // The zone is set on the form, so the result does not hang on the machine's own. The assertion
    // stops the test early where the system has no data for this zone.
    f.zone = QTimeZone("Australia/Sydney");
    ASSERT_TRUE(f.zone.isValid());
    // Midnight on 2 March at +11 is 13:00 UTC on 1 March, and midnight on 1 July at +10 is 14:00
    // UTC on 30 June. With one day from each half of the year, a fixed offset could not satisfy
    // both.
    const struct
    {
        QString day;
        QString sent;
    } cases[] = {
        {u"2026-03-02"_qs, u"2026-03-01T13:00:00.000Z"_qs}, // daylight saving, +11
        {u"2026-07-01"_qs, u"2026-06-30T14:00:00.000Z"_qs}, // standard time, +10
    };
    for (const auto &c : cases) {
        f.texts = {
            {u"completed_at"_qs, c.day}, {u"notes"_qs, u"Oil"_qs}, {u"odometer"_qs, u"18000"_qs}};
        EXPECT_EQ(outcome(f),
                  u"{\"completed_at\":\""_qs + c.sent
                      + u"\",\"notes\":\"Oil\",\"odometer\":18000}"_qs);
    }
}

TEST(MaintenanceSubmitData, SignatureIsAddedAsBase64OnlyWhenDrawn)
{
    const MaintenanceValue data = recordMap({{u"notes"_qs, u"x"_qs}});
    // An empty image leaves the data as it was, with no signature member.
    EXPECT_EQ(maintenanceWithSignature(data, {}), data);
    // Four bytes give eight base64 characters: three bytes fill the first four, and the one left
    // over needs two padding signs.
    EXPECT_EQ(maintenanceWithSignature(data, QByteArrayLiteral("\x89PNG"))[u"signature"],
              MaintenanceValue(u"iVBORw=="_qs));
}

} // namespace
