#pragma once

#include <QJsonObject>
#include <QMap>

// The map from the handset's question keys to the platform's answer ids,
// from a submission's reply and the payload that was sent. A key is the
// question's id, or -1 - i for the payload's answer at position i without a
// question id. Replies name such answers by "answer_index", or by position
// when every answer lines up with the payload's in order with rising answer
// ids. A key that two answers claim with different ids is left out.
QMap<qint64, qint64> answerIdMapFrom(const QJsonObject &reply, const QJsonObject &payload);
