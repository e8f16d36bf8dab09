#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

class TAdoChannel;

// The colour pens of the text views, kept per user in the word store in the order they
// were last chosen. Each change is one transaction.
class TColourPens
{
public:
    static constexpr int MenuPens = 12;  // the pens the pen menu offers
    static constexpr int KeptPens = 100; // a user's pens beyond these are dropped

    struct TPen
    {
        quint32 Colour = 0; // 0x00BBGGRR
        QString Title;
    };

    // One pen as the pen manager shows it.
    struct TPenRow
    {
        int Id = 0;
        QString Title;
        quint32 Colour = 0;
        int Sequence = 0;
    };

    TColourPens(TAdoChannel *channel, int userId) : m_channel(channel), m_userId(userId) {}

    // The user's pens, most recently chosen first, at most limit of them.
    std::vector<TPen> Recent(int limit = MenuPens) const;
    // Moves the pen of colour to the front; false when nothing was stored.
    bool Choose(quint32 colour);
    // Adds a pen as the most recent one (the others move one place back, only the
    // KeptPens most recent are kept); false when it was not stored.
    bool Add(quint32 colour, const QString &title);

    // Every pen of the user by Sequence.
    std::vector<TPenRow> All() const;
    // Gives the pens of ids (in that order) the sequences 1, 2, ...
    bool Reorder(const std::vector<int> &ids);
    // Deletes the user's pens of ids; the others keep their sequences.
    bool Remove(const std::vector<int> &ids);
    // Renames the user's pen; false for a blank title or when nothing was stored.
    bool Rename(int id, const QString &title);

private:
    TAdoChannel *m_channel; // not owned
    int m_userId;
};
