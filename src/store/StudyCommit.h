#pragma once

#include <functional>
#include <vector>

class TAdoChannel;
class TPageWords;
class TWord;

// Commits the learner's work on the due list: words one by one (Enter, a double click,
// K) or a whole screen in one batch (Backspace). Each call is one transaction of the
// channel, which also holds the requests queued for the server on the way, so a key
// costs one commit, not one per statement.
class TStudyCommit
{
public:
    // Sends the marks of a whole screen and deletes its due rows (the sync layer's batch).
    using TScreenSender = std::function<void(TPageWords &)>;

    explicit TStudyCommit(TAdoChannel *channel) : m_channel(channel) {}

    // Commits the words (none null) in order (TWord::Commit) and stops after the one that used up the
    // data centre's due count. The number committed.
    int CommitWords(const std::vector<TWord *> &words);
    // Hands the screen to send.
    void CommitScreen(TPageWords &screen, const TScreenSender &send);

private:
    // Runs work in one transaction (work alone when the channel is closed).
    void inTransaction(const std::function<void()> &work);

    TAdoChannel *m_channel; // not owned
};
