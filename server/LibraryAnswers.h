#pragma once

#include "AccountStore.h"
#include "ServerContent.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The "data" of the reading and composition library operations, built from the content and
// the account's own state. Free functions without a store, so each is checked by itself.

// Operation 29: the chapters of one library ("List_ID", "List_PID", "List_Title",
// "List_Sequence"), parents before children; an empty array for a kind without chapters.
QJsonArray CatalogueData(const TServerContent &content, int kind);

// Operation 30: the articles of a chapter and the chapters below it, in library order, split
// into those the account has read ("Acquainted", with its hardness and last day) and the rest
// ("Strange").
QJsonObject ArticlesData(const TServerContent &content, const QString &chapter,
                         const QHash<int, TAccountStore::ItemState> &readings);

// Operation 38: the writing topics of a chapter and below. A topic counts as acquainted once
// the account gave it a score or wrote on it; "LastDate" is the newest composition's moment
// as a time value (2011-01-01 when it only has a score).
QJsonObject TopicsData(const TServerContent &content, const QString &chapter,
                       const QHash<int, TAccountStore::ItemState> &scores, const QHash<int, double> &written);

// Operation 39: the topic's shared texts (user 2: the requirement with type 0, the model
// essays with type 2, the first essay with the highest sequence) and then the account's own
// compositions (type 1, sequence = the day of writing). Rows are numbered from 1 in this
// order; "WriteContent" is the text's bytes as upper-case hexadecimal digits.
QJsonArray CompositionsData(const TContentTopic *topic, const QList<TAccountStore::Composition> &own);

// The user id of texts every learner shares.
inline constexpr int SharedTextsUser = 2;
