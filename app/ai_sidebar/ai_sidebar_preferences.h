#pragma once

#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// Overlay floats the AI sidebar over the workspace; push (docked) narrows
// the workspace beside it.
enum class AiSidebarMode { overlay, push };

// How the user last left the AI sidebar: its mode and preferred width.
struct AiSidebarPreferences
{
    static constexpr qreal kDefaultWidth = 430;
    static constexpr qreal kMinWidth = 340;
    static constexpr qreal kMaxWidth = 1100;

    AiSidebarMode mode = AiSidebarMode::overlay;
    qreal width = kDefaultWidth;

    // Every width that enters the system passes through here: not finite
    // gives 430, anything else is kept within 340 to 1100.
    static qreal clampWidth(qreal value);

    bool operator==(const AiSidebarPreferences &) const = default;
};

size_t qHash(const AiSidebarPreferences &preferences, size_t seed = 0) noexcept;

// The keychain entries of the AI sidebar's preferences. Saves run one after
// the other in the order they were asked for, so the last committed
// preferences are the ones written last.
class AiSidebarPreferencesStore
{
public:
    static const QString kDockedKey;
    static const QString kWidthKey;

    // Throws on a store that cannot answer; none when nothing is stored.
    using Read = std::function<QCoro::Task<std::optional<QString>>(QString key)>;
    using Write = std::function<QCoro::Task<>(QString key, QString value)>;

    // Without functions: the engine's keychain.
    AiSidebarPreferencesStore(Read read = {}, Write write = {});
    ~AiSidebarPreferencesStore();

    // The stored preferences; the defaults when the keychain cannot be read.
    // Bad stored values are repaired on reading.
    QCoro::Task<AiSidebarPreferences> load();
    // Queues the preferences for writing. A write that fails is logged and
    // remembered; the next save writes both entries again, so the failure
    // is retried at the next change rather than lost.
    void save(const AiSidebarPreferences &preferences);
    // Resolves once every save queued so far has run.
    QCoro::Task<> settled();
    // The last write failed and waits for the next change.
    bool lastSaveFailed() const;

    // The two entries' texts for `preferences`.
    static QString dockedText(AiSidebarMode mode);
    static QString widthText(qreal width);
    // Reads the two entries' texts back.
    static AiSidebarPreferences fromTexts(const std::optional<QString> &docked,
                                          const std::optional<QString> &width);

    // The queue of saves, shared with the save that is running.
    struct Chain;

private:
    std::shared_ptr<Chain> m_chain;
};
