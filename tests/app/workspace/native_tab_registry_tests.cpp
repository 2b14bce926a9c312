/*
 * Takes an invented tab kind through the registry, the workspace state and the widget layer, to
 * show that registering it is enough. The request struct supplies name, title and JSON form;
 * registerFuelCardTabs joins them with a screen builder and a scope, and makeState hands the
 * finished registry to a state through its options. From there one request is opened, built into a
 * screen, changed through the scope, closed into a snapshot and restored, both with and without
 * its kind being known. A second test covers the registrations that the registry refuses.
 */
#include "app/config/config.h"
#include "app/workspace/native_request_json.h"
#include "app/workspace/native_tab_host.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/native_tabs_scope.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/webview_tab_content.h"
#include "app/workspace/workspace_exception.h"
#include "tests/support/async.h"

#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A feature the workspace has never heard of: its request type and its one
// registration are all it brings.
struct NativeFuelCardTabRequest
{
    // Snapshots store this name as their kind, while the request's own JSON sits under the key
    // "fuel_card".
    static constexpr const char *kind = "fuelCard";

    QString cardId;

    QString title() const { return QStringLiteral("Fuel card ") + cardId; }
    QJsonObject toJson() const { return {{QStringLiteral("card_id"), cardId}}; }
    // The id must be a JSON string: the number 12 is refused, the string "12" is accepted. This is
    // the type's only check, as filling the struct directly accepts any text.
    static NativeFuelCardTabRequest fromJson(const QJsonObject &json)
    {
        const QJsonValue id = json.value(QStringLiteral("card_id"));
        if (!id.isString() || !isPlatformRecordId(id.toString()))
            throw WorkspaceFormatException(QStringLiteral("Invalid fuel card."));
        return {id.toString()};
    }
};

using FuelCardScope = NativeTabsScope<NativeFuelCardTabRequest>;

// An empty builder is allowed: the kind is then registered but not available. A second call on the
// same registry throws.
void registerFuelCardTabs(NativeTabRegistry &registry,
                          NativeScreenBuilder<NativeFuelCardTabRequest> builder)
{
    NativeTabKind kind
        = nativeTabKind<NativeFuelCardTabRequest>(QStringLiteral("local_gas_station"));
    kind.canonicalOnOpen = true;
    // Opening card 12 while a tab already shows card 12 selects that tab instead of adding
    // another.
    kind.reuses = &reusesTabWithSameRequest;
    kind.update = &canonicalNativeTabUpdate<NativeFuelCardTabRequest>;
    // A tab moved from card 12 to card 13 also changes its title to "Fuel card 13".
    kind.updateRetitles = true;
    kind.builder = nativeTabBuilder(std::move(builder));
    kind.attachScope
        = nativeTabsScope<NativeFuelCardTabRequest>({.open = true, .updateRequest = true});
    registry.add(std::move(kind));
}

NativeTabRequest fuelCard(const QString &id)
{
    // Nothing is checked here, so fuelCard("0") succeeds and the exception comes from opening it.
    return NativeTabRequest::of(NativeFuelCardTabRequest {id});
}

class NativeTabRegistryTest : public testing::Test
{
protected:
    std::unique_ptr<WebviewShellState> makeState(std::shared_ptr<const NativeTabRegistry> registry)
    {
        WebviewShellOptions options;
        options.config = CorvessenConfig::fromBuild();
        options.onAppHome = [] {};
        options.nativeTabs = std::move(registry);
        return std::make_unique<WebviewShellState>(std::move(options));
    }

    std::shared_ptr<NativeTabRegistry> fuelCardRegistry()
    {
        auto registry = std::make_shared<NativeTabRegistry>();
        // The builder writes to the fixture's list through this, so the registry must not build
        // screens after the fixture is gone. The label belongs to its parent widget.
        registerFuelCardTabs(*registry, [this](QWidget *parent, const NativeFuelCardTabRequest &r) {
            built << r.cardId;
            return new QLabel(r.title(), parent);
        });
        return registry;
    }

    QString selectedId(const WebviewShellState &state) const
    {
        const WebviewTab *tab = state.selectedTab();
        return tab ? tab->id : QString();
    }

    // Card ids in the order their screens were built, one entry for each build.
    QStringList built;
};

} // namespace

TEST_F(NativeTabRegistryTest, aNewKindLivesThroughTheWholeWorkspaceFromItsRegistrationAlone)
{
    auto state = makeState(fuelCardRegistry());
    QStringList messages;
    QObject::connect(state.get(), &WebviewShellState::workspaceMessage,
                     [&](const QString &text) { messages << text; });

    ASSERT_TRUE(state->openNativeTab(fuelCard("12")));
    const QString first = selectedId(*state);
    EXPECT_EQ(state->tab(first)->status.title, "Fuel card 12");
    EXPECT_EQ(state->tabInfo(*state->tab(first)).icon, QStringLiteral("local_gas_station"));
    // Moves the selection to a web tab, so that the next opening has to bring the first tab back
    // and not merely leave it selected.
    state->openTab(QUrl("https://example.invalid/jobs/"));
    ASSERT_TRUE(state->openNativeTab(fuelCard("12")));
    EXPECT_EQ(selectedId(*state), first) << "an equal request reuses its tab";
    EXPECT_THROW(state->openNativeTab(fuelCard("0")), WorkspaceFormatException);

    // The screen is built inside its scope and moves its tab to another card.
    // The state deletes the content with its record.
    const QPointer<WebviewTabContent> content = WebviewTabContent::build(state.get(), first, true);
    ASSERT_TRUE(content);
    // The card was opened twice, but a screen is built only when the content is, hence the single
    // entry.
    EXPECT_EQ(built, QStringList {"12"});
    auto *host = qobject_cast<NativeTabHost *>(content->body());
    FuelCardScope *scope = FuelCardScope::maybeOf(host);
    ASSERT_NE(scope, nullptr);
    scope->updateRequest({QStringLiteral("13")});
    EXPECT_EQ(state->tab(first)->native->as<NativeFuelCardTabRequest>()->cardId, "13");
    EXPECT_EQ(state->tab(first)->status.title, "Fuel card 13");

    // Closed, it is saved under its kind and comes back with its request.
    state->closeTab(first);
    ASSERT_EQ(state->_recentlyClosedTabs().size(), 1);
    // Copied, because reopening comes next and the same snapshot is restored into two other
    // workspaces further down.
    const WorkspaceTabSnapshot snapshot = state->_recentlyClosedTabs().first();
    EXPECT_EQ(snapshot.kind, "fuelCard");
    EXPECT_EQ(snapshot.toJson().value("fuel_card").toObject().value("card_id"), "13");
    // Reopening is a task; the selected tab is only worth reading once it has finished.
    awaitTask(state->reopenClosedTab());
    const WebviewTab *reopened = state->selectedTab();
    ASSERT_TRUE(reopened && reopened->native);
    EXPECT_EQ(reopened->native->as<NativeFuelCardTabRequest>()->cardId, "13");
    EXPECT_EQ(reopened->status.title, "Fuel card 13");
    EXPECT_TRUE(messages.isEmpty());

    // A saved copy restores into a workspace that knows the kind...
    const auto registry = fuelCardRegistry();
    auto other = makeState(registry);
    // The snapshot goes through its JSON form and back, and the callback lets the registry check
    // the stored request under its kind.
    const auto restored = other->_restoreWorkspaceTab(WorkspaceTabSnapshot::fromJson(
        snapshot.toJson(), QUrl(CorvessenConfig::fromBuild().platformOrigin()),
        [registry](const QString &kind, const QJsonValue &request) {
            registry->checkStoredRequest(kind, request);
        }));
    ASSERT_TRUE(restored.tabId);
    EXPECT_EQ(other->tab(*restored.tabId)->native->jsonText(), R"({"card_id":"13"})");

    // ... and is refused, as an unavailable view, by one that does not.
    auto unaware = makeState(std::make_shared<NativeTabRegistry>());
    const int before = unaware->openTabCount();
    const auto refused = unaware->_restoreWorkspaceTab(snapshot);
    EXPECT_FALSE(refused.tabId);
    // This registry is empty, so the title in the message has to come from the snapshot itself.
    EXPECT_EQ(refused.messages, QStringList {"Fuel card 13: this native view is unavailable."});
    EXPECT_EQ(unaware->openTabCount(), before);
    // An unknown kind gives false, unlike an invalid request of a known kind, which throws.
    EXPECT_FALSE(unaware->openNativeTab(fuelCard("12")));
}

TEST_F(NativeTabRegistryTest, aKindIsRegisteredOnceUnderAUsableName)
{
    NativeTabRegistry registry;
    registerFuelCardTabs(registry, {});
    EXPECT_THROW(registerFuelCardTabs(registry, {}), WorkspaceArgumentException);
    for (const char *name : {"", "web", "Fuel", "fuel_card"}) {
        // A new kind is made on each pass because add takes it by move; only the name differs from
        // a usable one, so the name is what gets refused.
        NativeTabKind kind = nativeTabKind<NativeFuelCardTabRequest>(QStringLiteral("x"));
        kind.name = QString::fromLatin1(name);
        EXPECT_THROW(registry.add(std::move(kind)), WorkspaceArgumentException) << name;
    }
    // The refused attempts leave the first registration in place.
    ASSERT_NE(registry.find("fuelCard"), nullptr);
    EXPECT_FALSE(registry.find("fuelCard")->available()) << "registered without its screen";
}
