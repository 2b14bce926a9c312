/*
 * Turns the state of an editor form into the action to send, its data, and a refusal text when a
 * check fails. Submit works in a fixed order: texts first, then dropdowns, then the checks,
 * because the checks read the values already gathered in the DataBuilder. Some checks also write,
 * adding or replacing members that depend on the action. The first refusal ends the run and leaves
 * the data empty. The signature is added separately by maintenanceWithSignature, on a copy of
 * finished data.
 */
#include "app/maintenance/records/maintenance_submit_data.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/records/maintenance_record_rows.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Texts under these keys are sent as numbers, and left out when blank. A new numeric field has to
// be listed here, or it goes out as text.
constexpr std::array kNumericKeys {u"quantity",    u"unit_price",   u"unit_cost", u"hours",
                                   u"rate",        u"engine_hours", u"odometer",  u"reorder_min",
                                   u"reorder_max", u"multiplier"};
// The most new photos sent for one question; the answers are cut to this when they are built.
constexpr qsizetype kMostPhotos = 5;

bool numericKey(const QString &key)
{
    return std::find(kNumericKeys.begin(), kNumericKeys.end(), QStringView(key))
        != kNumericKeys.end();
}

// A text the validated form leaves as a number; one that still does not
// read goes as typed, for the server to refuse rather than to lose.
MaintenanceValue numberValue(const QString &text)
{
    bool whole = false;
    // Whole numbers are tried first so that large ones stay exact, which a double cannot promise.
    // "12" becomes the integer 12, "12.5" a real, and digits too long for 64 bits fall through to
    // the real as well.
    const qint64 integer = text.toLongLong(&whole);
    if (whole)
        return integer;
    bool ok = false;
    const double real = text.toDouble(&ok);
    if (ok && std::isfinite(real))
        return real;
    return text;
}

// Collects the members to send in insertion order with one entry per key. Lookups are linear.
class DataBuilder
{
public:
    // Reading a missing key yields a shared empty value and inserts nothing, so a check cannot add
    // a member by accident. Do not hold the reference across a set() of a new key, which may move
    // the members.
    const MaintenanceValue &operator[](QStringView key) const
    {
        static const MaintenanceValue none;
        const auto found = find(key);
        return found == m_members.end() ? none : found->second;
    }
    bool contains(QStringView key) const { return find(key) != m_members.end(); }
    // A second write replaces the value in place, which lets a later step override what a text or
    // dropdown supplied.
    void set(const QString &key, MaintenanceValue value)
    {
        const auto found = find(key);
        if (found == m_members.end())
            m_members.emplace_back(key, std::move(value));
        else
            found->second = std::move(value);
    }
    MaintenanceValue value() const { return MaintenanceValue::map(m_members); }

private:
    MaintenanceValue::Map::const_iterator find(QStringView key) const
    {
        return std::find_if(m_members.begin(), m_members.end(),
                            [&](const MaintenanceValue::Member &m) { return m.first == key; });
    }
    MaintenanceValue::Map::iterator find(QStringView key)
    {
        return std::find_if(m_members.begin(), m_members.end(),
                            [&](const MaintenanceValue::Member &m) { return m.first == key; });
    }

    MaintenanceValue::Map m_members;
};

// Serves a single build(). It refers to the caller's form rather than copying it, so it must not
// outlive that form.
class Submit
{
public:
    // Saving a draft changes the action sent but not form.action, so the two are used for
    // different questions later on. For a "complete" form saved as a draft, m_action is
    // "save_draft" and m_completing is false: the answers are still sent, but the completion
    // checks are skipped.
    Submit(const MaintenanceEditorForm &form, bool saveDraft)
        : m_form(form)
        , m_action(saveDraft ? QStringLiteral("save_draft") : form.action)
        , m_completing(form.action == u"complete" && !saveDraft)
        , m_recordData(form.record ? form.record->data : MaintenanceValue())
    { }

    MaintenanceSubmitData build()
    {
        addTexts();
        addDropdowns();
        const QString refusal = actionChecks();
        // On refusal the data gathered so far is dropped, so a caller never receives a
        // half-checked map beside the message.
        if (!refusal.isEmpty())
            return {m_action, {}, refusal};
        return {m_action, m_data.value(), {}};
    }

private:
    const MaintenanceValue &formValue(const QString &key) const
    {
        static const MaintenanceValue none;
        const auto found = m_form.values.constFind(key);
        return found == m_form.values.cend() ? none : *found;
    }
    // Only a real boolean counts as an answer; a missing value or one of another type gives the
    // fallback.
    bool flag(const QString &key, bool fallback) const
    {
        const MaintenanceValue &value = formValue(key);
        return value.isBool() ? value.isTrue() : fallback;
    }
    double number(QStringView key) const { return m_data[key].toReal(); }

    void addTexts()
    {
        for (auto it = m_form.texts.cbegin(); it != m_form.texts.cend(); ++it) {
            const QString text = it.value().trimmed();
            // A blank ordinary text is sent as empty, which can clear a stored value, while a
            // blank numeric one is omitted. So " 12 " under "quantity" becomes 12, and "" under it
            // leaves no member at all.
            if (!numericKey(it.key()))
                m_data.set(it.key(), text);
            else if (!text.isEmpty())
                m_data.set(it.key(), numberValue(text));
        }
    }

    void addDropdowns()
    {
        for (const QString &key : m_form.selectKeys) {
            // "usable" is left out because it must go as a boolean, and only when completing;
            // actionChecks sets it then. A key the form holds no value for is not sent either.
            if (key == u"usable" || !m_form.values.contains(key) || keepsFreeTextSupplier(key))
                continue;
            const QString value = key == u"priority" && keepsStoredPriority()
                ? m_form.record->priority
                : maintenanceText(formValue(key));
            // An empty selection is sent as an empty value rather than left out, so that choosing
            // "None" reaches the server.
            m_data.set(key, value.isEmpty() ? MaintenanceValue() : MaintenanceValue(value));
        }
    }

    // A part typed with a free-text supplier keeps it until one is chosen.
    bool keepsFreeTextSupplier(const QString &key) const
    {
        // When this holds the key is omitted altogether, since sending it empty would read as a
        // cleared supplier. Touching the select ends the exception, even if the user goes back to
        // the blank entry.
        return key == u"supplier_id" && m_form.section == MaintenanceSection::parts
            && m_form.action == u"save" && m_form.record && !m_recordData.contains(u"supplier_id")
            && !m_form.touchedSelects.contains(key);
    }

    // A priority the form does not list is the record's own until changed.
    bool keepsStoredPriority() const
    {
        return m_form.record && !m_form.touchedSelects.contains(QStringLiteral("priority"));
    }

    // Runs the checks and adds the members that depend on the action, returning the first refusal
    // or an empty text. It needs the texts and dropdowns already in m_data. Most tests use the
    // form's own action; only the answers depend on the action actually sent.
    QString actionChecks()
    {
        if (QString refusal = receiptLineCheck(); !refusal.isEmpty())
            return refusal;
        if (QString refusal = stockCheck(); !refusal.isEmpty())
            return refusal;
        const QString &action = m_form.action;
        // Without an explicit choice on the form, the new line takes over the coverage of the
        // order it is added to.
        if (action == u"add_part" || action == u"add_labour" || action == u"add_adhoc_part")
            m_data.set(
                QStringLiteral("covered"),
                flag(QStringLiteral("covered"), m_recordData[u"covered_by_contract"].isTrue()));
        if (action == u"create" || action == u"save") {
            if (QString refusal = recordFields(); !refusal.isEmpty())
                return refusal;
        }
        if (m_completing) {
            if (QString refusal = completionCheck(); !refusal.isEmpty())
                return refusal;
            m_data.set(QStringLiteral("usable"), usable());
        }
        // A draft carries its answers too, so an unfinished inspection is kept although no
        // completion check ran on it.
        if (m_action == u"complete" || m_action == u"save_draft")
            m_data.set(QStringLiteral("answers"), answers());
        if (action == u"record_service")
            serviceDay();
        // The action is a switch: a record stored as active sends false, and any other sends true.
        if (action == u"set_active")
            m_data.set(QStringLiteral("active"), !m_recordData[u"active"].isTrue());
        if (action == u"assign_assets") {
            const MaintenanceValue &ids = formValue(QStringLiteral("asset_ids"));
            // Anything but a list is sent as an empty list, so the member has the same type
            // whatever the form holds.
            m_data.set(QStringLiteral("asset_ids"),
                       ids.isList() ? ids : MaintenanceValue::list({}));
        }
        return {};
    }

    // Applies only when receiving goes line by line. It limits the quantity to what the chosen
    // line still expects and fills in the order that the line belongs to.
    QString receiptLineCheck()
    {
        if (!maintenanceReceiveByLine(m_recordData, m_form.action))
            return {};
        const std::optional<MaintenanceValue> row
            = maintenanceReceiptLine(m_recordData, maintenanceText(m_data[u"line_id"]));
        if (!row)
            return QStringLiteral("Choose an open purchase order line.");
        const double outstanding = maintenanceRowNumber((*row)[u"outstanding"]);
        // Receiving exactly what is outstanding is allowed: with 3 left, 3 passes and 4 is
        // refused.
        if (number(u"quantity") > outstanding)
            return QStringLiteral("Receive no more than ") + QString::number(outstanding)
                + QStringLiteral(" units on this line.");
        // The user picks a line, so the order id is taken from that line's row, and the two cannot
        // disagree.
        m_data.set(QStringLiteral("purchase_order_id"), maintenanceText((*row)[u"id"]));
        return {};
    }

    // Compares a write-off or transfer with the first stock row that has the chosen id. With 4 on
    // hand, 4 passes and 5 is refused.
    QString stockCheck() const
    {
        const QString &action = m_form.action;
        if (action != u"write_off_stock" && action != u"transfer_stock")
            return {};
        const QString item = maintenanceText(m_data[u"stock_item_id"]);
        for (const MaintenanceValue &row : maintenanceRows(m_recordData, u"stock")) {
            if (maintenanceText(row[u"id"]) != item)
                continue;
            if (number(u"quantity") > maintenanceRowNumber(row[u"quantity"]))
                return QStringLiteral("The quantity exceeds the stock on hand at this location.");
            if (action == u"transfer_stock"
                && maintenanceText(row[u"location_id"])
                    == maintenanceText(m_data[u"to_location_id"]))
                return QStringLiteral("Choose a different destination location.");
            return {};
        }
        return {};
    }

    QString recordFields()
    {
        switch (m_form.section) {
        case MaintenanceSection::parts:
            m_data.set(QStringLiteral("active"), flag(QStringLiteral("active"), true));
            // A target of 0 or a blank one sets no target and skips the comparison. A minimum of
            // 10 with a target of 5 is refused, while equal values pass.
            if (m_data.contains(u"reorder_max") && number(u"reorder_max") > 0
                && number(u"reorder_max") < number(u"reorder_min"))
                return QStringLiteral("Target stock must be at least the reorder minimum.");
            return {};
        case MaintenanceSection::guides:
            guideFields();
            return {};
        case MaintenanceSection::orders:
            m_data.set(QStringLiteral("covered_by_contract"),
                       flag(QStringLiteral("covered_by_contract"), false));
            return {};
        default:
            return {};
        }
    }

    void guideFields()
    {
        m_data.set(QStringLiteral("signature_required"),
                   flag(QStringLiteral("signature_required"), false));
        for (const QString &key : {QStringLiteral("active"), QStringLiteral("allow_hours_update"),
                                   QStringLiteral("allow_kms_update")})
            m_data.set(key, flag(key, true));
        MaintenanceValue::List questions;
        for (const MaintenanceValue &question : m_form.questions) {
            // Works on a copy of the members, so the form's own questions keep what they had.
            MaintenanceValue::Map members = question.members();
            std::erase_if(members,
                          [](const MaintenanceValue::Member &m) { return m.first == u"order"; });
            // The position in the list replaces any stored order, counting from 0 because the size
            // is read before the question is pushed. Stored orders 2, 0, 1 go out as 0, 1, 2 in
            // the sequence on screen.
            members.emplace_back(QStringLiteral("order"), qint64(questions.size()));
            questions.push_back(MaintenanceValue::map(std::move(members)));
        }
        m_data.set(QStringLiteral("questions"), MaintenanceValue::list(std::move(questions)));
    }

    // Only the choice "true" counts; a blank or any other value means not usable.
    bool usable() const { return maintenanceText(formValue(QStringLiteral("usable"))) == u"true"; }

    // An unanswered question holds no boolean and is not a No.
    static bool answeredNo(const MaintenanceValue &question)
    {
        return question[u"answer"].isBool() && !question[u"answer"].isTrue();
    }

    QStringList photos(const MaintenanceValue &question) const
    {
        // New photos are kept under the question's id text; a question without any gives an empty
        // list.
        return m_form.newPhotos.value(maintenanceText(question[u"id"]));
    }

    QString completionCheck() const
    {
        // A failed safety question blocks only the claim that the asset is usable; the order can
        // still be completed with the asset marked unusable.
        if (usable()) {
            const bool failedSafety = std::any_of(
                m_form.questions.begin(), m_form.questions.end(), [](const MaintenanceValue &q) {
                    const MaintenanceValue &operates = q[u"no_still_operates"];
                    // A No fails when the question must pass, or when it says outright that the
                    // asset may not operate. A missing no_still_operates does not count as such a
                    // statement.
                    return answeredNo(q)
                        && (q[u"required_yes"].isTrue()
                            || (operates.isBool() && !operates.isTrue()));
                });
            if (failedSafety)
                return QStringLiteral("This inspection includes a failed safety check. The asset "
                                      "cannot be marked usable.");
        }
        for (const MaintenanceValue &question : m_form.questions) {
            // Photos already stored count as evidence: a photo_count of 2 needs no new picture,
            // while 0 needs at least one.
            if (question[u"answer"].isTrue() && question[u"photo_required_on_yes"].isTrue()
                && maintenanceRowNumber(question[u"photo_count"]) == 0
                && photos(question).isEmpty())
                return QStringLiteral("Attach photo evidence for \"")
                    + maintenanceText(question[u"title"]) + QStringLiteral("\" before completing.");
        }
        if (m_recordData[u"signature_required"].isTrue() && !m_form.signatureDrawn)
            return QStringLiteral("Draw the completion signature before completing.");
        return {};
    }

    MaintenanceValue answers() const
    {
        MaintenanceValue::List list;
        for (const MaintenanceValue &question : m_form.questions) {
            const MaintenanceValue &answer = question[u"answer"];
            MaintenanceValue::List pictures;
            // Takes the first five in list order, so of seven new photos the last two are not
            // sent.
            for (const QString &photo : photos(question).mid(0, kMostPhotos))
                pictures.emplace_back(photo);
            // Each question gets an entry, answered or not; an unanswered one carries an empty
            // value, which keeps it distinct from No.
            list.push_back(MaintenanceValue::map({
                {QStringLiteral("id"), question[u"id"]},
                {QStringLiteral("answer"), answer.isBool() ? answer : MaintenanceValue()},
                {QStringLiteral("notes"), maintenanceText(question[u"notes"])},
                {QStringLiteral("photos"), MaintenanceValue::list(std::move(pictures))},
            }));
        }
        return MaintenanceValue::list(std::move(list));
    }

    // The chosen day's midnight where the user is, sent in UTC.
    void serviceDay()
    {
        const MaintenanceValue &day = m_data[u"completed_at"];
        // A value that is not text, or does not read as an ISO day, stays in the data unchanged.
        if (!day.isText())
            return;
        const QDate date = QDate::fromString(day.toText(), Qt::ISODate);
        if (!date.isValid())
            return;
        // The zone comes from the form, not from the machine. Midnight in a zone ten hours ahead
        // of UTC goes out as 14:00 on the previous day, so the date part of the sent text can
        // differ from the chosen day.
        const QDateTime midnight(date, QTime(0, 0), m_form.zone);
        m_data.set(QStringLiteral("completed_at"), midnight.toUTC().toString(Qt::ISODateWithMs));
    }

    const MaintenanceEditorForm &m_form;
    const QString m_action;
    const bool m_completing;
    const MaintenanceValue m_recordData;
    DataBuilder m_data;
};

} // namespace

MaintenanceSubmitData maintenanceSubmitData(const MaintenanceEditorForm &form, bool saveDraft)
{
    return Submit(form, saveDraft).build();
}

MaintenanceValue maintenanceWithSignature(const MaintenanceValue &data, const QByteArray &png)
{
    // Without a picture the data is returned as it came, including a signature it may already
    // hold.
    if (png.isEmpty())
        return data;
    MaintenanceValue::Map members = data.members();
    // Any earlier signature is removed first, so the key appears only once. The new one is plain
    // Base64 text without a prefix.
    std::erase_if(members,
                  [](const MaintenanceValue::Member &m) { return m.first == u"signature"; });
    members.emplace_back(QStringLiteral("signature"), QString::fromLatin1(png.toBase64()));
    return MaintenanceValue::map(std::move(members));
}
