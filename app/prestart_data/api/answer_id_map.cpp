/*
 * Matches the answers in a submission's reply with those in the payload and collects the
 * platform's answer ids by question key. answerIdMapFrom() asks positional() once whether order
 * alone can identify the answers, then lets keyOf() find the key for each entry. An entry without
 * a usable id or key is skipped and the rest still count; a reply without an "answers" array gives
 * an empty map.
 */
#include "app/prestart_data/api/answer_id_map.h"

#include <QJsonArray>
#include <QSet>

#include <cmath>

namespace {

std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // A double holds whole numbers exactly up to about 9.007e15, so this limit keeps the
    // conversion free of rounding and overflow. 12.0 gives 12; 12.5 gives none.
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15)
        return std::nullopt;
    return qint64(number);
}

bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

const QString kQuestionId = QStringLiteral("question_id");
const QString kAnswerId = QStringLiteral("answer_id");
const QString kAnswerIndex = QStringLiteral("answer_index");

bool sameQuestion(const QJsonValue &a, const QJsonValue &b)
{
    // A missing member and a null one count as the same here, though QJsonValue's == tells them
    // apart.
    if (absent(a) || absent(b))
        return absent(a) && absent(b);
    return a == b;
}

// Order counts for the whole reply or not at all: one entry that does not fit switches it off for
// the others too.
bool positional(const QJsonArray &reply, const QJsonArray &sent)
{
    if (reply.isEmpty() || reply.size() != sent.size())
        return false;
    // Starting from 0 makes the first id at least 1. Ids 5, 6, 9 pass; 5, 5 and 6, 5 do not.
    qint64 previous = 0;
    for (qsizetype i = 0; i < reply.size(); ++i) {
        if (!reply[i].isObject())
            return false;
        const QJsonObject answer = reply[i].toObject();
        // Even a null "answer_index" counts as present and rules out matching by order.
        if (answer.contains(kAnswerIndex))
            return false;
        if (!sameQuestion(answer.value(kQuestionId), sent[i].toObject().value(kQuestionId)))
            return false;
        const std::optional<qint64> id = integerOf(answer.value(kAnswerId));
        if (!id || *id <= previous)
            return false;
        previous = *id;
    }
    return true;
}

std::optional<qint64> keyOf(const QJsonObject &answer, qsizetype position, bool byPosition,
                            const QJsonArray &sent)
{
    const QJsonValue question = answer.value(kQuestionId);
    if (!absent(question)) {
        const std::optional<qint64> id = integerOf(question);
        if (id && *id >= 1)
            return id;
        // A question id that is present but unusable, such as 0 or a text, ends the search.
        // Falling back on the position could file the answer under the wrong key.
        return std::nullopt;
    }
    std::optional<qint64> index;
    const QJsonValue named = answer.value(kAnswerIndex);
    if (!absent(named))
        index = integerOf(named);
    else if (byPosition)
        index = position;
    // The payload's own entry must lack a question id as well; otherwise that answer's key is its
    // question id, not its position.
    if (!index || *index < 0 || *index >= sent.size() || !sent[*index].isObject()
        || !absent(sent[*index].toObject().value(kQuestionId)))
        return std::nullopt;
    // Indexes 0, 1, 2 become -1, -2, -3, which cannot collide with question ids, as those start at
    // 1.
    return -1 - *index;
}

} // namespace

QMap<qint64, qint64> answerIdMapFrom(const QJsonObject &reply, const QJsonObject &payload)
{
    QMap<qint64, qint64> map;
    const QJsonValue answers = reply.value(QStringLiteral("answers"));
    if (!answers.isArray())
        return map;
    const QJsonArray received = answers.toArray();
    const QJsonValue sentValue = payload.value(QStringLiteral("answers"));
    const QJsonArray sent = sentValue.isArray() ? sentValue.toArray() : QJsonArray();
    const bool byPosition = positional(received, sent);
    QSet<qint64> conflicting;
    for (qsizetype i = 0; i < received.size(); ++i) {
        if (!received[i].isObject())
            continue;
        const QJsonObject answer = received[i].toObject();
        const std::optional<qint64> answerId = integerOf(answer.value(kAnswerId));
        if (!answerId || *answerId <= 0)
            continue;
        const std::optional<qint64> key = keyOf(answer, i, byPosition, sent);
        if (!key)
            continue;
        const auto found = map.constFind(*key);
        // The key is remembered and removed only after the loop. If it were removed at once, a
        // third answer with the same key would put it back. Repeats with the same id are no
        // conflict.
        if (found != map.constEnd() && *found != *answerId)
            conflicting.insert(*key);
        map.insert(*key, *answerId);
    }
    for (const qint64 key : conflicting)
        map.remove(key);
    return map;
}
