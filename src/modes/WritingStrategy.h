#pragma once

#include "modes/QueueStrategy.h"
#include "store/Catalogue.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QPoint;
class TAdoChannel;
class TFmeComposition;
class TRichEdit3;

// The composition layer (layer 26, "作文"): one page per text of the chosen writing topic
// in the local table Composition - the requirement, the learner's compositions newest
// first, the model essays - each one screen in the layer's own read-only view. The editor
// frame lies over the view while the learner writes; "确定" stores the composition (after
// a question) as a new row, posts it to the server and shows it as page 2; "取消" abandons
// it after a question. The layer is left only after "您是否放弃写作文？".
//
// Commands, before those of the page base:
//   Ctrl+1 .. Ctrl+5 (keypad too) the topic's score (1 "容易", 2 and more "困难"), sent to
//   the server; the digits without Ctrl do nothing;
//   I deletes the composition on show (the learner's own only, after a question);
//   F2 starts writing; F3 shows or hides the editor while writing.
// In the editor: F3 and Esc hide it, 1..5 also set the score (and are typed), Ctrl+F finds
// a word.
class TWritingStrategy : public TQueueStrategy
{
public:
    static constexpr int WritingLayerId = 26;

    // The questions of the layer (string-table texts keep their trailing blanks).
    static QString LeaveQuestion() { return QStringLiteral("您是否放弃写作文？"); }
    static QString SaveQuestion();    // 64871
    static QString AbandonQuestion(); // 64869
    static QString DeleteQuestion();  // 64870
    // The caption of a page: 0 "作文要求", 1 "写于" and the time of writing, 2 "范文".
    static QString PageCaption(int type, double writeDate);

    // channel: the local store (not owned); articleId: the topic's id as text; score: its
    // score 0..2.
    TWritingStrategy(TFoundation *foundation, TQueueWorld *world, TAdoChannel *channel, QString articleId,
                     int score);
    ~TWritingStrategy() override;

    TLayerKind Kind() const override { return TLayerKind::Writing; }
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
    bool CanClose() override;
    // True when nothing is being written, or when the learner agrees to lose it.
    bool CanDiscard() override;

    // F2, F3, a score command (1..5), I.
    void StartWriting();
    void ToggleEditor();
    void ScoreCommand(int number);
    void DeleteCurrent();
    // The editor's buttons: save after the question, abandon after the question.
    void btnOKClick();
    void btnCancelClick();
    // A press on the view: 0 left, 1 right, at a point of its viewport.
    void ViewMouseDown(int button, const QPoint &point);
    // A key in the editor; true when it is not to be typed.
    bool memCompositionKeyDown(int virtualKey, bool ctrlOnly);

    // One text of the topic: its page, and its type once loaded.
    struct TEntry
    {
        TTexts Texts;
        int Type = 0;
    };

    TAdoChannel *Channel = nullptr; // not owned
    QString ArticleId;
    int Score = 0;
    std::vector<std::unique_ptr<TEntry>> Entries;
    bool EntriesBuilt = false;
    bool Busy = false;
    TEntry *Current = nullptr;
    TText *CurrentScreen = nullptr;
    bool Writing = false;
    bool EditorShown = false;

    TFmeComposition *Editor() const { return m_editor.get(); }
    TRichEdit3 *View() const { return m_view.get(); }

    // The questions and the notice of a composition that could not be stored; by default
    // the standard message boxes. Tests replace them.
    std::function<bool(const QString &)> Ask;
    std::function<void(const QString &)> Inform;

private:
    void buildEntries();
    void showEditor(bool shown);
    void endWriting();
    int topicId() const;

    std::unique_ptr<TFmeComposition> m_editor;
    std::unique_ptr<TRichEdit3> m_view;
    std::unique_ptr<QObject> m_context; // receives the view's and the editor's signals
};
