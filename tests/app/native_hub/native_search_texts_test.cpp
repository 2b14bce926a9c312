// What an account search hit's card says under its title.
#include "app/native_hub/screens/native_search_texts.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The expected texts are compared as UTF-8 bytes, since they contain characters such as the middle
// dot. An empty string means that the line must come out empty.
struct TextCase
{
    const char *name;
    NativeSearchResult result;
    const char *subtitle;
    const char *identifiers;
};

// Sets just the type, the title and a fixed id; the other fields keep their defaults, so a case
// names only the fields it is about.
NativeSearchResult hit(const char *type, const char *title)
{
    NativeSearchResult result;
    result.type = QString::fromLatin1(type);
    result.id = u"7"_s;
    result.title = QString::fromUtf8(title);
    return result;
}

// Works on its own copy and returns it, which lets a case be written as one expression inside the
// parameter list.
NativeSearchResult with(NativeSearchResult result,
                        const std::function<void(NativeSearchResult &)> &change)
{
    change(result);
    return result;
}

class SearchTextTest : public ::testing::TestWithParam<TextCase>
{
};

// Both lines are checked for every case, so a field meant for one of them cannot leak into the
// other unnoticed.
TEST_P(SearchTextTest, readsAsTheCardShowsIt)
{
    const TextCase &test = GetParam();
    EXPECT_EQ(nativeSearchSubtitle(test.result).toStdString(), test.subtitle);
    EXPECT_EQ(nativeSearchIdentifiers(test.result).toStdString(), test.identifiers);
}

INSTANTIATE_TEST_SUITE_P(
    Hits, SearchTextTest,
    ::testing::Values(TextCase {"ownSubtitleWins",
                                with(hit("asset", "Truck 4"),
                                     [](auto &r) {
                                         // With a subtitle of its own the hit ignores the client's
                                         // name: "Acme" must not appear.
                                         r.subtitle = u"Depot run"_s;
                                         r.clientName = u"Acme"_s;
                                     }),
                                "Depot run", ""},
                      TextCase {"namesWithoutTheTitleOrRepeats",
                                with(hit("site", "North depot"),
                                     [](auto &r) {
                                         // Client and customer are the same name and count once,
                                         // and the site repeats the title and is left out. Of
                                         // three names, one "Acme" remains.
                                         r.clientName = u"Acme"_s;
                                         r.customerName = u"Acme"_s;
                                         r.siteName = u"North depot"_s;
                                     }),
                                "Acme", ""},
                      TextCase {"oneAssetCounted",
                                with(hit("client", "Acme"), [](auto &r) { r.assetCount = 1; }),
                                "1 asset", ""},
                      TextCase {"assetsCountedBeforeTheNames",
                                with(hit("customer", "Projects"),
                                     [](auto &r) {
                                         // The count comes before the names and takes the plural
                                         // here, while the case above with a single asset reads "1
                                         // asset".
                                         r.assetCount = 12;
                                         r.clientName = u"Acme"_s;
                                     }),
                                "12 assets · Acme", ""},
                      TextCase {"anAssetIsNotCounted",
                                with(hit("asset", "Truck"), [](auto &r) { r.assetCount = 3; }), "",
                                ""},
                      TextCase {"identifiersOnceAndNotWhatTheTitleShows",
                                with(hit("asset", "Truck ABC123"),
                                     [](auto &r) {
                                         // The reference is trimmed to "R-9". The serial number
                                         // "r-9" repeats it but for case and is dropped, and so is
                                         // the registration, which the title already shows as
                                         // "ABC123". Categories share one label, joined by commas.
                                         r.reference = u" R-9 "_s;
                                         r.registration = u"abc123"_s;
                                         r.serialNumber = u"r-9"_s;
                                         r.imei = u"3520990001"_s;
                                         r.categories = {u"Heavy"_s, u"Night"_s};
                                     }),
                                "", "Ref R-9 · IMEI 3520990001 · Category Heavy, Night"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
