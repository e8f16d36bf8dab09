#pragma once

#include <QString>

#include <vector>

class TAdoChannel;

// Which operating tips of a layer a user sees in the tip panel and in which order (table
// PressCount with Tips). Each change is one transaction.
class TTipSettings
{
public:
    struct TTipRow
    {
        int LayerKey = 0;
        QString Title;
        QString Caption;
        bool Visible = false;
    };

    TTipSettings(TAdoChannel *channel, int userId) : m_channel(channel), m_userId(userId) {}

    // The layer's tips of the user in the user's order.
    std::vector<TTipRow> Rows(int layerId) const;
    bool SetVisible(int layerId, const std::vector<int> &keys, bool visible);
    // Takes the tips off the user's layer.
    bool Remove(int layerId, const std::vector<int> &keys);
    // Gives the tips of keys (in that order) the sequences 0, 1, ...
    bool Reorder(int layerId, const std::vector<int> &keys);

private:
    bool run(const QStringList &statements);

    TAdoChannel *m_channel; // not owned
    int m_userId;
};
