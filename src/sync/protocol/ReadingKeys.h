#pragma once

#include <QString>

// Where the reading library keeps its articles in the bucket: the library copy of an
// article, and a learner's own copy with the marks. Both hold a zip archive of one RTF
// document; the hash code names the article.
namespace ReadingKeys {

inline QString Material(const QString &hash)
{
    return QStringLiteral("Reading/Materials/") + hash + QStringLiteral(".zip");
}

inline QString LearnerCopy(const QString &account, const QString &hash)
{
    return QStringLiteral("Reading/Users/") + account + QLatin1Char('/') + hash + QStringLiteral(".zip");
}

// The catalogue kinds of operation 29 and the root chapter every tree hangs from.
inline constexpr int ReadingLibrary = 1;
inline constexpr int ExerciseLibrary = 2;
inline constexpr int WritingLibrary = 3;
inline constexpr char RootChapter[] = "0000";

} // namespace ReadingKeys
