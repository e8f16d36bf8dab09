/*
 * Builds the "data" of the reading and writing library operations from the content and the
 * account's per-item state. The articles and topics are selected by the chapter subtree that
 * TServerContent::chapterAndBelow computes over that library's own chapter list, then divided by
 * Split into acquainted and strange items. kFirstDay fills in for a day that is unknown or lower.
 * CompositionsData numbers the shared texts and the account's compositions with one running
 * counter.
 */
#include "LibraryAnswers.h"

#include "sync/protocol/Protocol.h"
#include "sync/protocol/ReadingKeys.h"

#include <algorithm>

namespace {

// This day serves as the lowest last day of a read article, as the last date of a topic that only
// has a score, and as the write date of shared texts.
constexpr int kFirstDay = 40544; // 2011-01-01, the day of things never read

QJsonObject Split(const QJsonArray &acquainted, const QJsonArray &strange)
{
    return QJsonObject{{QStringLiteral("Acquainted"), acquainted}, {QStringLiteral("Strange"), strange}};
}

// Two upper-case digits per byte: the bytes 0x0a and 0xff become "0AFF".
QString Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace

QJsonArray CatalogueData(const TServerContent &content, int kind)
{
    // Any kind other than the two libraries gives a null list and therefore an empty array.
    const QList<TContentChapter> *chapters = kind == ReadingKeys::ReadingLibrary   ? &content.readingChapters
                                             : kind == ReadingKeys::WritingLibrary ? &content.writingChapters
                                                                                   : nullptr;
    QJsonArray data;
    if (!chapters)
        return data;
    for (const TContentChapter &chapter : *chapters) {
        data.append(QJsonObject{{QStringLiteral("List_ID"), chapter.id},
                                {QStringLiteral("List_PID"), chapter.parentId},
                                {QStringLiteral("List_Title"), chapter.title},
                                {QStringLiteral("List_Sequence"), chapter.sequence}});
    }
    return data;
}

QJsonObject ArticlesData(const TServerContent &content, const QString &chapter,
                         const QHash<int, TAccountStore::ItemState> &readings)
{
    // The chapter is trimmed so that surrounding blanks in the request do not miss the chapter.
    const QStringList chapters = TServerContent::chapterAndBelow(content.readingChapters, chapter.trimmed());
    QJsonArray acquainted, strange;
    for (const TContentArticle &article : content.articles) {
        if (!chapters.contains(article.chapterId))
            continue;
        QJsonObject item{{QStringLiteral("Content_ID"), article.id},
                         {QStringLiteral("Content_Title"), article.title},
                         {QStringLiteral("Content_Hashcode"), article.hash},
                         {QStringLiteral("Content_Sequence"), article.sequence}};
        const auto reading = readings.constFind(article.id);
        if (reading == readings.constEnd()) {
            strange.append(item);
            continue;
        }
        // The hardness is clamped to 0..2 (a stored 5 is sent as 2, and -1 as 0). The day is
        // raised to at least kFirstDay, so a day of 0 is sent as kFirstDay.
        item.insert(QStringLiteral("ContentInfo_Hardness"), std::clamp(reading->value, 0, 2));
        item.insert(QStringLiteral("ContentInfo_LastDate"), std::max(kFirstDay, reading->day));
        acquainted.append(item);
    }
    return Split(acquainted, strange);
}

QJsonObject TopicsData(const TServerContent &content, const QString &chapter,
                       const QHash<int, TAccountStore::ItemState> &scores, const QHash<int, double> &written)
{
    const QStringList chapters = TServerContent::chapterAndBelow(content.writingChapters, chapter.trimmed());
    QJsonArray acquainted, strange;
    for (const TContentTopic &topic : content.topics) {
        if (!chapters.contains(topic.chapterId))
            continue;
        QJsonObject item{{QStringLiteral("Writing_ID"), topic.id},
                         {QStringLiteral("Writing_Title"), topic.title},
                         {QStringLiteral("Writing_Sequence"), topic.sequence}};
        const auto score = scores.constFind(topic.id);
        const auto last = written.constFind(topic.id);
        // Either a score or a written moment is enough to make a topic acquainted.
        if (score == scores.constEnd() && last == written.constEnd()) {
            strange.append(item);
            continue;
        }
        // A missing score gives hardness 0, and a missing written moment gives kFirstDay passed
        // through Protocol::TimeValue.
        item.insert(QStringLiteral("Hardness"),
                    score == scores.constEnd() ? 0 : std::clamp(score->value, 0, 2));
        item.insert(QStringLiteral("LastDate"),
                    Protocol::TimeValue(last == written.constEnd() ? kFirstDay : *last));
        acquainted.append(item);
    }
    return Split(acquainted, strange);
}

QJsonArray CompositionsData(const TContentTopic *topic, const QList<TAccountStore::Composition> &own)
{
    QJsonArray data;
    // The lambda captures this counter, so numbering runs on across both loops: a topic with 3
    // texts gives IDs 1 to 3, and the account's compositions then get 4, 5 and so on.
    int id = 0;
    const auto row = [&](int articleId, int userId, int type, int sequence, double written,
                         const QString &hash, const QByteArray &text) {
        data.append(QJsonObject{{QStringLiteral("ID"), ++id},
                                {QStringLiteral("ArticleID"), articleId},
                                {Protocol::Member::UserID, userId},
                                {QStringLiteral("Type"), type},
                                {QStringLiteral("Sequence"), sequence},
                                {QStringLiteral("WriteDate"), Protocol::TimeValue(written)},
                                {QStringLiteral("Hashcode"), hash},
                                {QStringLiteral("WriteContent"), Hex(text)}});
    };
    // A null topic yields only the account's own compositions.
    if (topic) {
        const auto count = int(topic->texts.size());
        for (int i = 0; i < count; ++i) {
            const TContentText &text = topic->texts.at(i);
            // The sequence counts down, so 3 texts get 3, 2 and 1 and the first text has the
            // highest sequence.
            row(topic->id, SharedTextsUser, text.type, count - i, kFirstDay, text.hash, text.content);
        }
    }
    for (const TAccountStore::Composition &entry : own)
        row(entry.articleId, entry.userId, 1, int(entry.writeDate), entry.writeDate, entry.hash,
            entry.content);
    return data;
}
