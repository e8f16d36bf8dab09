#pragma once

#include "modes/QueueStrategy.h"
#include "store/Catalogue.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QPoint;
class QTextCharFormat;
class QTextDocument;
class TRichEdit3;

// The reading layer (layer 25, "文章"): one page per chosen article, each article cut into
// screens of whole lines in the host's text view. A click on the second letter of a word
// (or later) turns the word red or back; the shared text menu sets highlight pens, bold,
// italic, underline and strike-through. Every change is written back at once as the
// learner's copy of the article (one RTF document, zipped) into the bucket; the learner's
// copy is preferred to the library copy when an article is opened. An upload that fails is
// tried again at the next change and when the layer ends.
//
// Commands, before those of the page base:
//   Ctrl+1 .. Ctrl+5 (keypad too) the article's score (1 "容易", 2 and more "困难"),
//   sent to the server; the digits without Ctrl do nothing.
class TTextStrategy : public TQueueStrategy
{
public:
    static constexpr int ReadingLayerId = 25;
    // Mark colours: the red of a clicked word (0x00BBGGRR).
    static constexpr quint32 MarkColour = 0x0000FF;
    static constexpr int FontSize = 14;

    TTextStrategy(TFoundation *foundation, TQueueWorld *world, std::vector<TArticle> chosen);
    ~TTextStrategy() override;

    TLayerKind Kind() const override { return TLayerKind::Reading; }
    void Attach() override;
    void Detach() override;
    void Load() override;
    void Arrange() override;
    void Execute(int command) override;
    int PageCount() override;
    int SubPageCount() override;
    bool PageHasContent(int page, int subPage) override;
    void LoadPage(int page) override;
    void PaintPage(int page, int subPage) override;
    void PensChanged() override;
    bool CanClose() override;

    // A press on the reading view: 0 left, 1 right, at a point of its viewport.
    void WordClick(int button, const QPoint &point);
    // A shared text menu item (2 look up, 10 copy, 3..6 bold, italic, underline, strike,
    // 7 highlight with the pen, 8 remove the highlight) on the view's selection.
    void MenuAction(int tag);
    // Writes the marked article of the page on show to the learner's copy; also any other
    // article whose last upload failed. False when some upload failed (kept for later).
    bool Save();

    // One chosen article: its screens, the whole article as a document (where the marks
    // are kept) and where each screen starts in it.
    struct TEntry
    {
        TTexts Texts;
        std::unique_ptr<QTextDocument> Article;
        std::vector<int> Starts;
        bool Unsaved = false; // changed since its last successful upload
    };

    std::vector<TArticle> Chosen;
    std::vector<std::unique_ptr<TEntry>> Entries;
    bool EntriesBuilt = false;
    bool Busy = false;
    TEntry *Current = nullptr;
    TText *CurrentScreen = nullptr;
    int LineHeight = 25;

    // The question before the layer is left and the notice of a failed download; by default
    // the standard message boxes. Tests replace them.
    std::function<bool(const QString &)> Ask;
    std::function<void(const QString &)> Inform;

    // The folder of the work files ("marovek.dat"): the program's data folder.
    static QString WorkFolder();

private:
    void buildEntries();
    bool fetch(const QString &hash, QByteArray &bytes);
    bool upload(TEntry &entry);
    void applyFormat(int from, int to, const QTextCharFormat &format);
    void applyToSelection(const QTextCharFormat &format);
    void storeScreen();
    void showMenu(const QPoint &globalPos, bool withSelection);
    void sendReading();
    void connectView();
    void disconnectView();
    TRichEdit3 *view() const;

    std::unique_ptr<QObject> m_context; // receives the view's and the menu's signals
    int m_screenIndex = 0;              // the index of CurrentScreen
};
