#pragma once

#include "app/gauges/model/gauge_layout.h"
#include "app/gauges/model/gauge_value.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The gauge layout editor's working state for one asset: the pins and hidden
// keys being edited, the filter, the tier a save writes, the one message on
// show and the busy flag. It never talks to the platform: it builds the
// bodies of save and reset and takes the reloaded document.
//
// Every edit keeps a key pinned at most once, never pinned and hidden, and
// adds a pin only while fewer than kMaxPins exist (a loaded layout may hold
// more). Edits are refused while busy.
class GaugeEditorState
{
public:
    static constexpr int kMaxPins = 80;

    explicit GaugeEditorState(GaugeLayoutDocument document);

    // The asset's current readings, read at each rebuild.
    void setReadings(QList<GaugeValue> readings) { m_readings = std::move(readings); }
    const QList<GaugeValue> &readings() const { return m_readings; }

    const GaugeLayoutDocument &document() const { return m_document; }
    const QList<GaugePin> &order() const { return m_order; }
    const QStringList &hidden() const { return m_hidden; }
    // The working layout as a save sends it.
    GaugeLayout draft() const { return GaugeLayout(m_order, m_hidden); }

    // The page's list: every reading's, pinned and hidden key once, by
    // lower-cased label (stable: first seen first among equal labels).
    QStringList keys() const;
    // The dialog's list: live readings by label, then the known gauges in
    // table order, then keys().
    QStringList catalogueKeys() const;
    // The keys that pass the filter, in the given order.
    QStringList filtered(const QStringList &keys) const;
    QString label(const QString &key) const;
    const GaugeValue *value(const QString &key) const;
    bool shown(const QString &key) const;
    bool isPinned(const QString &key) const;

    void pin(const QString &key);
    void setVisible(const QString &key, bool visible);
    void toggleVisible(const QString &key) { setVisible(key, !shown(key)); }
    // Over the filtered `keys`, in order.
    void setAllVisible(const QStringList &keys, bool visible);
    void move(int from, int to);
    void setSize(int position, GaugeSize size);

    void setFilterText(const QString &text);

    // "user_asset", "user", "shared_asset", "client".
    const QString &scope() const { return m_scope; }
    // An empty choice is "user_asset"; a tier not offered is refused.
    void setScope(const QString &scope);
    // The tiers the document lets the user write, in order; also the
    // reset targets.
    QStringList offeredScopes() const;

    const std::optional<QString> &error() const { return m_error; }
    bool busy() const { return m_busy; }
    // False while busy, and once a reset went through that could not be
    // reloaded: a save would write the old layout back.
    bool canSave() const { return !m_busy && !m_saveBlocked; }

    // Starts a save or reset: busy, message cleared. False while busy.
    bool begin();
    // Ends one: busy cleared, with the failure's message if any.
    void finish(std::optional<QString> error = std::nullopt);
    // {"scope", "asset_id", "layout"}: the delta against the asset baseline
    // for "user_asset", else the full layout.
    QJsonObject saveBody(const QString &assetId) const;
    static QJsonObject resetBody(const QString &scope, const QString &assetId);
    // After a reset: the reloaded document replaces the working layout,
    // and a chosen shared tier the user may no longer write falls back to
    // "user_asset".
    void applyDocument(GaugeLayoutDocument document);
    // A reset the platform accepted whose document did not reload: it says
    // so and blocks saving.
    void resetNotReloaded();

private:
    void apply(const GaugeLayout &layout);
    std::optional<int> pinIndex(const QString &key) const;
    bool appendPin(const QString &key);
    void unhide(const QString &key);

    GaugeLayoutDocument m_document;
    QList<GaugeValue> m_readings;
    QList<GaugePin> m_order;
    QStringList m_hidden;
    QString m_filter;
    QString m_scope = QStringLiteral("user_asset");
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_saveBlocked = false;
};
