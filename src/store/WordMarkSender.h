#pragma once

// Receives the update of one marked word (category, book, the study count after this
// marking, the new ability, word id). The sync layer implements it and sends the
// update to the server in the background; the data centre holds the installed one.
// SendWordMark is false when the update could not be queued.
class TWordMarkSender
{
public:
    virtual ~TWordMarkSender() = default;
    virtual bool SendWordMark(int categoryId, int bookId, int studyCount, int ability, int wordId) = 0;
};
