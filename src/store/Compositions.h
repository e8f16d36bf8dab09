#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class TAdoChannel;

// The texts of the writing topic last chosen, kept in the local table Composition: the
// requirement (type 0), the learner's compositions (type 1) and the model essays (type 2),
// each stored as hexadecimal text of its bytes. The shared texts belong to SharedUser.
class TCompositions
{
public:
    static constexpr int SharedUser = 2;
    enum Type { Requirement = 0, Own = 1, ModelEssay = 2 };

    // One text of a topic as the page list knows it.
    struct TKey
    {
        int Id = 0;
        QString HashCode;
    };

    // One stored text.
    struct TText
    {
        int Type = Requirement;
        QByteArray Content;   // the decoded bytes: an RTF document or plain text
        double WriteDate = 0; // a day number with the time of day
    };

    explicit TCompositions(TAdoChannel *channel) : m_channel(channel) {}

    // The texts of the topic that the user or every user owns: the requirement first, then
    // the compositions newest first, then the model essays.
    std::vector<TKey> TopicTexts(int articleId, int userId) const;
    // The text of a row; none when there is no such row.
    std::optional<TText> Text(int id) const;
    // Appends the user's composition of the topic (type 1, written at writeDate, ordered by
    // its day) with the next free id, in one transaction. The new id; 0 when nothing was stored.
    int Add(int articleId, int userId, const QByteArray &content, double writeDate, const QString &hashCode);
    // Deletes the rows of a hash code.
    bool Remove(const QString &hashCode);

private:
    TAdoChannel *m_channel; // not owned
};
