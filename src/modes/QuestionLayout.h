#pragma once

#include "exam/Showers.h"
#include "store/NamedList.h"

#include <QByteArray>
#include <QFont>
#include <QString>

#include <memory>
#include <vector>

class QTextDocument;
class QTextEdit;
class TContentObject;

// The layout of a paper's questions into pages, rows and pieces (exam/Showers.h): texts
// are measured in one hidden rich-text view in "Tahoma" 13 at single line spacing and cut
// across pages at line boundaries, short choices share a row in equal columns, written
// answers get blank writing areas, and each question type has its layout tool, looked up
// by class name (one instance per class serves every question).
//
// Piece kinds: 0 rich text (a single-choice option when ItemIndex > 0), 1 material text,
// 2 writing area, 3 letter selector of an information-matching question, 4 the letter
// selectors of an ordering material, 5 multiple-choice option.

// A plain text as a one-paragraph RTF document.
QByteArray PlainRtf(const QString &text);
// Removes the lines at the end of the document that are blank; true when nothing but
// blanks was left.
bool TrimTrailingBlankLines(QTextDocument &document);

// The layout tool of choice questions and the base of the others.
class TBaseTool
{
public:
    virtual ~TBaseTool() = default;

    TQuestion *Question = nullptr;
    TContentObject *Context = nullptr;

    // Places one row of choices from `start` (0-based) in equal columns; the number placed.
    virtual int ArrangeColumns(int start, int last, int kind, int indent);
    virtual void RenderMaterial();
    virtual void RenderStem();
    virtual void RenderChoices();
    virtual void RenderExplanation();

protected:
    // A plain text cut as a kind-0 piece; closes the row when closeRow and it has pieces.
    void HintText(const QString &text, bool closeRow);
};

// Section headers: the heading row cannot be selected.
class TTypeTool : public TBaseTool
{
public:
    void RenderChoices() override;
};

// Listening questions (types 1, 2): the script shows only in the analysis.
class TListeningTool : public TBaseTool
{
public:
    void RenderMaterial() override;
    void RenderStem() override;
};

// Written questions: a writing area while answering, the answer and the model answer after.
class TWritingTool : public TBaseTool
{
public:
    void RenderStem() override;
    void RenderChoices() override;
};

// Information matching (type 10): a letter selector per question.
class TInformationTool : public TBaseTool
{
public:
    void RenderStem() override;
};

// Ordering (type 14): one row of letter selectors under the material for all its items.
class TOrderTool : public TBaseTool
{
public:
    void RenderMaterial() override;
    void RenderStem() override;
};

// The layout context: where the next piece goes and the measuring tools. The sizes are
// set by the layer before a layout; Begin starts the first page.
class TContentObject
{
public:
    TContentObject();
    ~TContentObject();
    TContentObject(const TContentObject &) = delete;
    TContentObject &operator=(const TContentObject &) = delete;

    TNamedList<TBaseTool> Tools;
    int PageHeight = 0;
    int RowTop = 0;
    int PageTop = 0;
    std::unique_ptr<TPageShowers> Page;
    QTextEdit *MeasureEdit = nullptr; // not owned
    int LineHeight = 16;
    std::unique_ptr<TShower> Row;
    std::vector<std::unique_ptr<TPageShowers>> *Pages = nullptr; // the layer's
    int ContentWidth = 0;
    int RowHeight = 18;
    int CharsPerLine = 1;
    QTextEdit *AnswerMemo = nullptr; // not owned
    int ChoiceIndent = 0;
    quint8 Mode = 0; // the paper's State: 0 answering, 1 marked, 2 analysis
    bool PendingOrderRow = false;
    int MultiChoiceIndent = 0;
    QFont MeasureFont;
    int CharWidth = 8;
    TQuestion *Current = nullptr; // the question being laid out

    // A new page and row at the top.
    void Begin();
    void LayOutQuestion(TQuestion *q);
    // One question for the single-question view: a written question shows only its stem;
    // the last row stays on the page without a new one.
    void LayOutSingle(TQuestion *q);
    static QString ToolNameFor(const TQuestion &q);
    TBaseTool *ToolFor(const TQuestion &q);

    void EnsureRoom();
    void NewPage();
    // Places the source's rich text as pieces of `kind`, cut across pages at line ends.
    void CutText(TShowerBase *source, int kind);
    void OnePieceRow(TQuestion *q, int kind);
    void WritingArea();
    void ReplaceBlanks(TQuestion *material);
    void DistributeAnswer(TQuestion *q);

    // Row.Height, PageTop += 2; the row registered, appended to the page, a new one begun.
    void CloseRow();
    // The row appended to the page and a new one begun.
    void AppendRow();
    void NewRow();
    // The width texts are measured in (the view's wrapping width).
    void SetMeasureWidth(int width);
    int MeasureWidth() const { return m_measureWidth; }

private:
    // q's columns reset, q current, and its tool ready (none for a type without one).
    TBaseTool *StartQuestion(TQuestion *q);
    // Loads rtf into the measure view in the layout font; the start of every line.
    std::vector<int> LoadForMeasure(const QByteArray &rtf, bool &blank);
    QByteArray Slice(int from, int to) const;

    int m_measureWidth = 0;
};
