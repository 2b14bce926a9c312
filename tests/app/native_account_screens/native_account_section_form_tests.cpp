// What the section editor checks and posts, without widgets.
#include "app/native_account/native_account_exception.h"
#include "app/native_account/screens/native_account_section_form.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Submissions carry this as the text "101" in user_id.
constexpr qint64 kOwnId = 101;

NativeAccountSectionData permissionsPage()
{
    NativeAccountSectionData data;
    data.canEdit = true;
    data.timeZone = u"Australia/Brisbane"_s;
    // The entry with an empty value is a prompt here, so leaving it selected fails validation. In
    // "lasts" below the empty value is a real answer, "Always", and passes.
    data.choices.insert(u"role"_s, {{u""_s, u"Choose…"_s}, {u"manager"_s, u"Manager"_s}});
    data.choices.insert(u"lasts"_s, {{u""_s, u"Always"_s}, {u"until"_s, u"Until a time"_s}});
    return data;
}

NativeAccountSectionData driverIdsPage()
{
    NativeAccountSectionData data;
    data.canEdit = true;
    data.choices.insert(u"data_type"_s, {{u"2"_s, u"iButton"_s}, {u"7"_s, u"Keypad"_s}});
    return data;
}

// Turns a refused submission into its message. An empty result means nothing was thrown; an
// exception of another type passes through and fails the test.
QString failureOf(const NativeAccountSectionForm &form)
{
    try {
        form.submission();
    } catch (const NativeAccountException &exception) {
        return exception.message();
    }
    return {};
}

TEST(NativeAccountSectionForm, permissionChecksFieldsBeforeTheScope)
{
    NativeAccountSectionForm form(NativeAccountSection::permissions, permissionsPage(),
                                  std::nullopt, kOwnId);
    EXPECT_EQ(form.title(), u"Add permission"_s);
    // validate reports the fields alone. The scope is missing too at this point, but that does not
    // show until submission is tried.
    EXPECT_EQ(form.validate(), (QMap<QString, QString> {{u"role"_s, u"Choose role."_s}}));

    form.setValue(u"role"_s, u"manager"_s);
    EXPECT_TRUE(form.validate().isEmpty());
    EXPECT_EQ(failureOf(form), u"Choose the scope for this permission."_s);

    form.setScope({u"client"_s, u"7"_s, u"Acme Haulage"_s, u"Client"_s});
    form.setValue(u"lasts"_s, u"until"_s);
    // The "until" field exists only after "lasts" asks for it, and it is added at the end. Its
    // label names the page's time zone, so the user knows which clock the entry is read by.
    ASSERT_EQ(form.fields().last().label, u"Until (Australia/Brisbane)"_s);
    EXPECT_EQ(form.validate().value(u"until"_s), u"Enter until (australia/brisbane)."_s);
    // Any text satisfies validate's required check; whether it is a date is decided in submission.
    form.setValue(u"until"_s, u"next week"_s);
    EXPECT_EQ(failureOf(form), u"Choose a valid expiry date and time."_s);

    form.setValue(u"until"_s, u"2030-02-03T04:05"_s);
    const NativeAccountFields sent = form.submission();
    // Comparing the whole map also proves what is left out: the scope's level and id are sent, its
    // label "Acme Haulage" is not.
    EXPECT_EQ(sent,
              (NativeAccountFields {{u"role"_s, u"manager"_s},
                                    {u"level"_s, u"client"_s},
                                    {u"object_id"_s, u"7"_s},
                                    {u"lasts"_s, u"until"_s},
                                    {u"until"_s, u"2030-02-03T04:05"_s},
                                    {u"user_id"_s, u"101"_s},
                                    {u"hide_account"_s, u"1"_s}}));
}

TEST(NativeAccountSectionForm, editedRowKeepsItsArgumentsAndAnUnofferedValueFails)
{
    NativeAccountSectionRecord row;
    row.title = u"Acme"_s;
    // "retired-role" is not among the page's choices, so the form treats the role as not chosen
    // instead of sending back a value the page no longer offers.
    row.arguments
        = {{u"grant_id"_s, u"44"_s}, {u"role"_s, u"retired-role"_s}, {u"level"_s, u"site"_s},
           {u"object_id"_s, u"9"_s}, {u"scope_label"_s, u"Depot"_s}, {u"lasts"_s, u""_s}};
    NativeAccountSectionForm form(NativeAccountSection::permissions, permissionsPage(), row,
                                  kOwnId);
    EXPECT_EQ(form.title(), u"Edit permission"_s);
    EXPECT_EQ(form.validate().value(u"role"_s), u"Choose role."_s);

    form.setValue(u"role"_s, u"manager"_s);
    // No setScope call is needed: level and object_id come from the row's own arguments, and
    // grant_id travels along to say which permission is edited.
    const NativeAccountFields sent = form.submission();
    EXPECT_EQ(sent.value(u"grant_id"_s), u"44"_s);
    // The label is for display. "until" stays out because the row's "lasts" is empty, meaning
    // "Always".
    EXPECT_FALSE(sent.contains(u"scope_label"_s));
    EXPECT_FALSE(sent.contains(u"until"_s));
}

TEST(NativeAccountSectionForm, driverIdDerivesItsRawValues)
{
    NativeAccountSectionForm form(NativeAccountSection::driverIds, driverIdsPage(), std::nullopt,
                                  kOwnId);
    form.setValue(u"data_type"_s, u"2"_s);
    EXPECT_EQ(form.validate(), (QMap<QString, QString> {{u"stored_code"_s, u"Enter code."_s}}));
    // Three hexadecimal digits are one and a half bytes, so the code cannot be turned into raw
    // data.
    form.setValue(u"stored_code"_s, u"ABC"_s);
    EXPECT_EQ(failureOf(form), u"Enter a valid hexadecimal iButton code."_s);

    // Blanks are dropped and lower case is accepted. The bytes 0x01 0xFF regroup into the six-bit
    // values 0, 31 and 60, which Base64 writes as "Af8=" with its padding.
    form.setValue(u"stored_code"_s, u"01 ff"_s);
    const NativeAccountFields sent = form.submission();
    EXPECT_EQ(sent.value(u"data"_s), u"Af8="_s);
    EXPECT_EQ(sent.value(u"data_2"_s), QString());
    EXPECT_EQ(sent.value(u"user_id"_s), u"101"_s);
    EXPECT_FALSE(sent.contains(u"hide_account"_s));
}

TEST(NativeAccountSectionForm, qualificationSendsOnlyWhatWasSet)
{
    NativeAccountSectionData data;
    data.choices.insert(u"qualification_id"_s, {{u"3"_s, u"Forklift"_s}});
    NativeAccountSectionForm form(NativeAccountSection::qualifications, data, std::nullopt, kOwnId);
    EXPECT_EQ(form.validate(),
              (QMap<QString, QString> {{u"qualification_id"_s, u"Choose qualification."_s}}));
    form.setValue(u"qualification_id"_s, u"3"_s);
    // Fields left empty, such as the expiry date, are not sent as empty strings; they are absent
    // from the map.
    EXPECT_EQ(form.submission(),
              (NativeAccountFields {{u"qualification_id"_s, u"3"_s}, {u"user_id"_s, u"101"_s}}));
}

} // namespace
