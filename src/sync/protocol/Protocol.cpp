/*
 * Turns a TRequest and a batch envelope into QJsonObject, and converts between day numbers and the
 * protocol's 10-second time values. DayNumberOfTimeValue undoes TimeValue exactly, apart from
 * TimeValue's rounding to the nearest unit.
 */
#include "sync/protocol/Protocol.h"

#include <cmath>

namespace Protocol {

QJsonObject TRequest::ToJson() const
{
    QJsonObject request;
    // Each member is written, the default WordCategoryId of -1 included, so the server always
    // receives a complete envelope.
    request.insert(Member::OperateType, qint64(OperateType));
    request.insert(Member::CategoryID, qint64(CategoryId));
    request.insert(Member::UserID, qint64(UserId));
    request.insert(Member::BookID, qint64(BookId));
    request.insert(Member::WordID, qint64(WordId));
    request.insert(Member::VocamoAbility, qint64(Ability));
    request.insert(Member::VocamoCount, qint64(Count));
    request.insert(Member::VocamoRound, qint64(Round));
    request.insert(Member::GetNewData, qint64(GetNewData));
    request.insert(Member::BookIndex, qint64(BookIndex));
    request.insert(Member::WordCategoryID, qint64(WordCategoryId));
    request.insert(Member::strBookID, Text);
    request.insert(Member::strDesc, Text2);
    return request;
}

QJsonObject BatchEnvelope(int operateType, const QJsonArray &params)
{
    QJsonObject envelope;
    envelope.insert(Member::OperateType, qint64(operateType));
    envelope.insert(Member::Params, params);
    return envelope;
}

qint64 TimeValue(double dayNumber)
{
    // One day has 8640 units of 10 seconds, e.g. 25570.5 gives 1.5 × 8640 = 12960. llround rounds
    // halves away from zero.
    return qint64(std::llround((dayNumber - 25569.0) * 8640.0));
}

double DayNumberOfTimeValue(qint64 value)
{
    // The way back: 12960 × 10000 / 86400000 = 1.5, which gives 25570.5 again, with no rounding.
    return 25569.0 + double(value) * 10000.0 / 86400000.0;
}

} // namespace Protocol
