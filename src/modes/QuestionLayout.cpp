/*
 * Lays out the questions of a paper as pages of rows of pieces. TContentObject holds the page and
 * row being built and the running PageTop/RowTop offsets. For each question, ToolFor picks a
 * type-specific tool that renders stem, choices and explanation, in that order, into the current
 * row. Text is cut by loading it into MeasureEdit at the measure width and reading its laid-out
 * lines, then splitting those lines across pages with SplitLines. Each piece points back to its
 * question or choice through SetOrigin, and rows are registered with the current question.
 */
#include "modes/QuestionLayout.h"

#include "exam/LayoutRules.h"
#include "platform/gui/TextMetrics.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>

namespace {

const QString kVersatileHint = QStringLiteral("因为包含表格或图片,请按Z键阅读材料。");
const QString kVersatileListeningHint = QStringLiteral("因为包含表格或图片,按W键听材料后,请按Z键阅读材料");

QChar Letter(int n)
{
    // A value outside 1..26 gives a space, which is how the information view shows an unchosen
    // answer.
    return n >= 1 && n <= 26 ? QChar(u'A' + (n - 1)) : QChar(u' ');
}

bool IsBlank(const QString &text)
{
    // An empty string counts as blank.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The start of every laid-out line of the document (a block without lines counts one).
std::vector<int> LineStarts(QTextDocument &document)
{
    std::vector<int> starts;
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // lays the block out
        const QTextLayout *lines = block.layout();
        const int count = lines ? lines->lineCount() : 0;
        if (count == 0)
            starts.push_back(block.position());
        for (int i = 0; i < count; ++i)
            starts.push_back(block.position() + lines->lineAt(i).textStart());
    }
    return starts;
}

// The wrapped lines of a text edit's document.
QStringList WrappedLines(QTextEdit &edit)
{
    QStringList lines;
    QTextDocument &document = *edit.document();
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block);
        const QTextLayout *wrapped = block.layout();
        const QString text = block.text();
        const int count = wrapped ? wrapped->lineCount() : 0;
        if (count == 0)
            lines << text;
        for (int i = 0; i < count; ++i)
            lines << text.mid(wrapped->lineAt(i).textStart(), wrapped->lineAt(i).textLength());
    }
    return lines;
}

std::unique_ptr<TComplicatedTestContent> NewPiece(int kind, int top, int width, int height)
{
    auto piece = std::make_unique<TComplicatedTestContent>();
    piece->PieceKind = quint8(kind);
    piece->Left = 0;
    piece->Top = top;
    piece->Width = width;
    piece->Height = height;
    return piece;
}

} // namespace

bool TrimTrailingBlankLines(QTextDocument &document)
{
    const QString text = document.toPlainText();
    qsizetype last = text.size() - 1;
    // Example: for the text "ab\n\n" the last non-space character is at 1. Its block starts at 0
    // with length 3, so end is 2, and everything from 2 up to the document end is removed, leaving
    // "ab".
    while (last >= 0 && text[last].isSpace())
        --last;
    // A document of only whitespace, or an empty one, is reported as blank and left untouched.
    if (last < 0)
        return true;
    const QTextBlock block = document.findBlock(int(last));
    const int end = block.position() + block.length() - 1;
    if (end < document.characterCount() - 1) {
        QTextCursor tail(&document);
        tail.setPosition(end);
        tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        tail.removeSelectedText();
    }
    return false;
}

QByteArray PlainRtf(const QString &text)
{
    QTextDocument document;
    document.setPlainText(text);
    return vocamo::RtfWriter::write(document);
}

// --- tools ---------------------------------------------------------------------------

void TBaseTool::HintText(const QString &text, bool closeRow)
{
    TComplicatedTestContent hint;
    hint.Content = PlainRtf(text);
    Context->CutText(&hint, 0);
    // The row is closed only when asked and only when it holds pieces, so the call never appends
    // an empty row.
    if (closeRow && Context->Row->HasPieces())
        Context->CloseRow();
}

int TBaseTool::ArrangeColumns(int start, int last, int kind, int indent)
{
    Q_UNUSED(last)
    TContentObject &c = *Context;
    std::vector<int> widths;
    widths.reserve(Question->Choices.size());
    for (const auto &choice : Question->Choices)
        widths.push_back(choice->TextWidth);
    const int columns = ChoiceColumns(widths, start, c.ContentWidth, indent, Question->Columns);
    if (columns == 0)
        return 1;
    // A row of choices never runs below the page.
    c.EnsureRoom();
    // Example: with ContentWidth 600 and 3 columns, each column is 200 wide and the choices start
    // at 0, 200 and 400.
    const int columnWidth = c.ContentWidth / columns;
    const int placed = std::min(columns, Question->ChoiceCount() - start);
    for (int g = start; g < start + placed; ++g) {
        TChoice *choice = Question->ChoiceAt(g);
        choice->Left = (g - start) * columnWidth;
        choice->Top = c.RowTop;
        choice->Height = c.RowHeight;
        // A narrow choice is widened to fill its column. For example, with TextWidth 120,
        // columnWidth 200 and indent 20, the width is max(120, 164) + 36 = 200.
        choice->Width = columns == 1 ? c.ContentWidth
                                     : std::max(choice->TextWidth, columnWidth - indent - 16) + indent + 16;
        auto piece = CopyPiece(*choice);
        piece->PieceKind = quint8(kind);
        piece->ItemIndex = g + 1;
        choice->Pieces.clear();
        piece->SetOrigin(choice);
        c.Row->AddPiece(std::move(piece));
    }
    // StartQuestion resets Columns to 1, so only the first multi-column row of the question
    // records its column count.
    if (columns > 1 && Question->Columns == 1)
        Question->Columns = columns;
    // The whole run of columns shares one row height, and both the row and page offsets advance by
    // that height.
    c.Row->Height += c.RowHeight;
    c.PageTop += c.RowHeight;
    c.RowTop += c.RowHeight;
    return placed;
}

void TBaseTool::RenderMaterial()
{
    if (!Question->IsMaterial())
        return;
    // A material marked versatile shows only a hint to open it with Z; a listening material (type
    // 6) gets the hint that also mentions W.
    if (Question->Versatile == 1) {
        HintText(Question->QuestionType == 6 ? kVersatileListeningHint : kVersatileHint, true);
        return;
    }
    const int saved = Context->MeasureWidth();
    // Material is measured 16 pixels narrower than the content, and the width is restored
    // afterwards so later cuts use the normal width.
    Context->SetMeasureWidth(Context->ContentWidth - 16);
    Context->CutText(Question, 1);
    Context->SetMeasureWidth(saved);
}

void TBaseTool::RenderStem()
{
    if (!Question->IsMaterial()) {
        Context->CutText(Question, 0);
        return;
    }
    if (IsClozeType(Question->QuestionType))
        Context->ReplaceBlanks(Question);
    RenderMaterial();
}

void TBaseTool::RenderChoices()
{
    if (Question->IsMaterial())
        return;
    TContentObject &c = *Context;
    // A multi-line choice is treated as full width, which always sends it to the one-choice cut
    // path below.
    for (const auto &choice : Question->Choices)
        choice->TextWidth =
            choice->MultiLine ? c.ContentWidth : vocamo::TextWidth(c.MeasureFont, choice->Text);
    const bool multiple = Question->QuestionType == 15;
    const int indent = multiple ? c.MultiChoiceIndent : c.ChoiceIndent;
    const int kind = multiple ? 5 : 0;
    const int count = Question->ChoiceCount();
    int i = 0;
    // Each pass advances i by at least 1, because ArrangeColumns returns 1 or more, so the loop
    // ends.
    while (i < count) {
        TChoice *choice = Question->ChoiceAt(i);
        if (choice->TextWidth >= c.ContentWidth - indent || choice->MultiLine) {
            const int saved = c.MeasureWidth();
            c.SetMeasureWidth(c.ContentWidth - 2 - indent);
            c.CutText(choice, kind);
            c.SetMeasureWidth(saved);
            i += 1;
        } else {
            i += ArrangeColumns(i, count - 1, kind, indent);
        }
    }
}

void TBaseTool::RenderExplanation()
{
    // Explanations appear only in mode 2, and for materials only in listening ones (type 6).
    if (Context->Mode != 2 || Question->Explanation.isEmpty())
        return;
    if (Question->IsMaterial() && Question->QuestionType != 6)
        return;
    TComplicatedTestContent explanation;
    explanation.IsExplanation = true;
    explanation.Content = Question->Explanation;
    Context->CutText(&explanation, 0);
}

void TTypeTool::RenderChoices()
{
    TBaseTool::RenderChoices();
    // Header rows cannot be selected.
    Context->Row->Selectable = false;
}

void TListeningTool::RenderMaterial()
{
    if (!Question->IsMaterial())
        return;
    // The listening material's text is shown only in mode 2; otherwise a W-key hint replaces it.
    if (Context->Mode == 2) {
        const int saved = Context->MeasureWidth();
        Context->SetMeasureWidth(Context->ContentWidth - 16);
        Context->CutText(Question, 1);
        Context->SetMeasureWidth(saved);
        return;
    }
    HintText(QStringLiteral("按W键听材料。"), true);
}

void TListeningTool::RenderStem()
{
    if (Question->IsMaterial() || Context->Mode != 0 || Question->Versatile == 1) {
        TBaseTool::RenderStem();
        return;
    }
    // The spoken question is not shown while answering.
    Context->EnsureRoom();
    // A zero-height piece keeps a row for the question while its spoken text stays hidden.
    Context->Row->AddPiece(NewPiece(0, Context->RowTop, Context->ContentWidth - 2, 0));
}

void TWritingTool::RenderStem()
{
    if (Question->QuestionType == 22 && Question->Versatile == 1) {
        HintText(kVersatileHint, false);
        return;
    }
    TBaseTool::RenderStem();
}

void TWritingTool::RenderChoices()
{
    if (Question->IsMaterial())
        return;
    // In mode 0 a written question gets an answer area. In the single view the later modes add
    // nothing; elsewhere they show the learner's answer, then the model answer.
    if (Context->Mode == 0) {
        Context->WritingArea();
        return;
    }
    if (Context->Row->SingleView)
        return;
    HintText(QStringLiteral("【回答】") + Question->AnswerContent, false);
    TComplicatedTestContent model;
    model.Content = Question->ModelAnswer;
    Context->CutText(&model, 0);
}

void TInformationTool::RenderStem()
{
    if (Question->IsMaterial()) {
        TBaseTool::RenderStem();
        return;
    }
    if (Context->Mode == 0) {
        Context->OnePieceRow(Question, 3);
        return;
    }
    const QString blanks(10, QLatin1Char(' '));
    const QString key = QStringLiteral("正确答案：") + Letter(Question->KeyIndex);
    // An answer key of 0 or below shows the not-chosen text followed by the correct letter;
    // otherwise the chosen letter and the correct letter are spaced apart.
    HintText(Question->AnswerKey <= 0 ? QStringLiteral("          未选     ") + key
                                      : blanks + Letter(Question->AnswerKey) + blanks + key,
             false);
}

void TOrderTool::RenderMaterial()
{
    TBaseTool::RenderMaterial();
    // The flag makes the next non-material order question add the single selector row for this
    // material; later questions add nothing until another material sets it again.
    Context->PendingOrderRow = true;
}

void TOrderTool::RenderStem()
{
    if (Question->IsMaterial()) {
        TBaseTool::RenderStem();
        return;
    }
    if (Context->PendingOrderRow) {
        Context->OnePieceRow(Question, 4);
        Context->PendingOrderRow = false;
    }
}

// --- the context ----------------------------------------------------------------------

TContentObject::TContentObject() : MeasureFont(QStringLiteral("Tahoma"))
{
    // All measuring uses this fixed font, which LoadForMeasure forces onto every loaded text.
    MeasureFont.setPointSize(13);
    Begin();
}

TContentObject::~TContentObject() = default;

void TContentObject::Begin()
{
    Page = std::make_unique<TPageShowers>();
    PageTop = 0;
    NewRow();
}

void TContentObject::NewRow()
{
    Row = std::make_unique<TShower>();
    RowTop = 0;
}

QString TContentObject::ToolNameFor(const TQuestion &q)
{
    // Headers are tested first, then written types, then choice types by number. Any other
    // question gets an empty name, and no tool lays it out.
    if (q.IsHeader())
        return QStringLiteral("TTypeTool");
    if (q.IsWrittenType())
        return QStringLiteral("TWritingTool");
    if (!q.IsChoiceType())
        return {};
    switch (q.QuestionType) {
    case 1:
    case 2: return QStringLiteral("TListeningTool");
    case 10: return QStringLiteral("TInformationTool");
    case 14: return QStringLiteral("TOrderTool");
    default: return QStringLiteral("TBaseTool");
    }
}

TBaseTool *TContentObject::ToolFor(const TQuestion &q)
{
    const QString name = ToolNameFor(q);
    if (name.isEmpty())
        return nullptr;
    // One tool per name is cached and reused, so StartQuestion must rebind its Question and
    // Context for every question.
    if (TBaseTool *tool = Tools.Find(name))
        return tool;
    std::unique_ptr<TBaseTool> tool;
    if (name == QLatin1String("TTypeTool"))
        tool = std::make_unique<TTypeTool>();
    else if (name == QLatin1String("TWritingTool"))
        tool = std::make_unique<TWritingTool>();
    else if (name == QLatin1String("TListeningTool"))
        tool = std::make_unique<TListeningTool>();
    else if (name == QLatin1String("TInformationTool"))
        tool = std::make_unique<TInformationTool>();
    else if (name == QLatin1String("TOrderTool"))
        tool = std::make_unique<TOrderTool>();
    else
        tool = std::make_unique<TBaseTool>();
    return Tools.Add(name, std::move(tool));
}

TBaseTool *TContentObject::StartQuestion(TQuestion *q)
{
    // Columns is reset to 1 so that ArrangeColumns can record the first multi-column layout of
    // this pass.
    q->Columns = 1;
    Current = q;
    TBaseTool *tool = ToolFor(*q);
    if (tool) {
        tool->Question = q;
        tool->Context = this;
    }
    return tool;
}

void TContentObject::LayOutQuestion(TQuestion *q)
{
    TBaseTool *tool = StartQuestion(q);
    if (!tool)
        return;
    tool->RenderStem();
    tool->RenderChoices();
    tool->RenderExplanation();
    if (Row->HasPieces())
        CloseRow();
}

void TContentObject::LayOutSingle(TQuestion *q)
{
    TBaseTool *tool = StartQuestion(q);
    if (!tool)
        return;
    Row->SingleView = true;
    tool->RenderStem();
    // In the single view a written question shows its stem only.
    if (!dynamic_cast<TWritingTool *>(tool)) {
        tool->RenderChoices();
        tool->RenderExplanation();
    }
    if (Row->HasPieces()) {
        PageTop += 2;
        Row->Height += 2;
        Row->Register(q);
        Page->Add(std::move(Row));
        // An empty row, still a single-view one, for whatever the view adds after.
        NewRow();
        Row->SingleView = true;
    }
}

void TContentObject::EnsureRoom()
{
    // Example: with PageHeight 400 and 5 rows, 388 pixels are usable; at PageTop 375 with
    // RowHeight 18 the next row would reach 393, so a new page starts.
    if (PageHeight - Page->RowCount() - 7 < PageTop + RowHeight)
        NewPage();
}

void TContentObject::AppendRow()
{
    // The new row inherits the single-view flag of the row it follows.
    const bool single = Row->SingleView;
    Page->Add(std::move(Row));
    NewRow();
    Row->SingleView = single;
}

void TContentObject::CloseRow()
{
    PageTop += 2;
    Row->Height += 2;
    Row->Register(Current);
    AppendRow();
}

void TContentObject::NewPage()
{
    Row->Register(Current);
    // A row without pieces is not appended; it carries over onto the new page.
    if (Row->HasPieces())
        AppendRow();
    // Without a Pages list the finished page is freed here.
    if (Pages)
        Pages->push_back(std::move(Page));
    PageTop = 0;
    RowTop = 0;
    Page = std::make_unique<TPageShowers>();
}

void TContentObject::SetMeasureWidth(int width)
{
    // The width is at least 1 pixel, with fixed-pixel wrapping and no document margin, so the
    // measured lines break at exactly this width.
    m_measureWidth = std::max(1, width);
    if (!MeasureEdit)
        return;
    MeasureEdit->setLineWrapMode(QTextEdit::FixedPixelWidth);
    MeasureEdit->setLineWrapColumnOrWidth(m_measureWidth);
    MeasureEdit->document()->setDocumentMargin(0);
    MeasureEdit->document()->setTextWidth(m_measureWidth);
}

std::vector<int> TContentObject::LoadForMeasure(const QByteArray &rtf, bool &blank)
{
    QTextDocument &document = *MeasureEdit->document();
    document.clear();
    QTextCursor cursor(&document);
    vocamo::RtfReader::insert(cursor, rtf);
    cursor.select(QTextCursor::Document);
    QTextCharFormat font;
    font.setFontFamilies({MeasureFont.family()});
    font.setFontPointSize(MeasureFont.pointSizeF());
    cursor.mergeCharFormat(font);
    QTextBlockFormat spacing;
    // Proportional line height 100 overrides the stored spacing, so every line occupies one
    // LineHeight when counted.
    spacing.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(spacing);

    blank = TrimTrailingBlankLines(document);
    if (blank)
        return {};
    return LineStarts(document);
}

QByteArray TContentObject::Slice(int from, int to) const
{
    // A piece cut at the end of a paragraph keeps the paragraph mark, so that the pieces
    // joined in order give the text back; the views drop the blank line it leaves.
    QTextCursor cursor(MeasureEdit->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return vocamo::RtfWriter::write(cursor);
}

void TContentObject::CutText(TShowerBase *source, int kind)
{
    EnsureRoom();
    // The measure width is set on first use to the content width minus 2.
    if (m_measureWidth <= 0)
        SetMeasureWidth(ContentWidth - 2);
    const bool sourceIsPiece = dynamic_cast<TComplicatedTestContent *>(source) != nullptr;
    // Only a question or choice becomes the origin. A free-standing piece such as a hint gets
    // none, and an origin's old pieces are cleared before the new ones point back to it.
    TShowerBase *origin = sourceIsPiece ? nullptr : source;
    if (origin)
        origin->Pieces.clear();
    const auto place = [&](QByteArray content, int height) {
        auto piece = NewPiece(kind, RowTop, ContentWidth - 2, height);
        piece->ItemIndex = source->ItemIndex;
        piece->IsExplanation = source->IsExplanation;
        piece->Content = std::move(content);
        if (origin)
            piece->SetOrigin(origin);
        Row->AddPiece(std::move(piece));
    };

    bool blank = false;
    // Without MeasureEdit the text counts as one line and is never sliced.
    const std::vector<int> starts =
        MeasureEdit ? LoadForMeasure(source->Content, blank) : std::vector<int>{0};
    if (blank) {
        // Blank text still yields one zero-height piece so that its origin keeps a piece.
        auto piece = NewPiece(0, RowTop, ContentWidth - 2, 0);
        piece->IsExplanation = source->IsExplanation;
        if (origin)
            piece->SetOrigin(origin);
        Row->AddPiece(std::move(piece));
        return;
    }
    const int total = int(starts.size());
    // The first run fits the room left on this page; later runs, flagged NewPage, start fresh
    // pages.
    const std::vector<TLineRun> runs = SplitLines(total, PageHeight - PageTop, PageHeight, LineHeight);
    int line = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        const TLineRun &run = runs[r];
        if (run.NewPage)
            NewPage();
        // For example, a run of 6 lines at LineHeight 16 makes a piece 96 pixels high.
        const int height = run.Lines * LineHeight;
        // A text that fits in one run keeps its stored content as is, with no RTF round trip.
        const bool whole = runs.size() == 1;
        const int end = line + run.Lines;
        QByteArray content =
            whole ? source->Content
                  : Slice(starts[size_t(line)],
                          end < total ? starts[size_t(end)] : MeasureEdit->document()->characterCount() - 1);
        place(std::move(content), height);
        Row->Height += height;
        Row->Register(Current);
        line = end;
        if (r + 1 < runs.size())
            continue; // the next run starts the next page
        RowTop += height;
        PageTop += height + 2;
        // Material text (kind 1) always ends its own row.
        if (kind == 1)
            AppendRow();
    }
}

void TContentObject::OnePieceRow(TQuestion *q, int kind)
{
    EnsureRoom();
    q->Left = 0;
    q->Top = RowTop;
    q->Width = ContentWidth - 2;
    q->Height = RowHeight;
    q->PieceKind = quint8(kind);
    // The question itself, not a copy, becomes the row's piece.
    Row->AddPiece(q);
    Row->Height += RowHeight;
    PageTop += RowHeight;
    RowTop += RowHeight;
}

void TContentObject::WritingArea()
{
    TQuestion *q = Current;
    EnsureRoom();
    const int lines = WritingLines(q->CharCount, CharsPerLine);
    q->LineCount = lines;
    // The room is reduced by 2 on the current page and on full pages alike.
    const std::vector<TLineRun> runs = SplitLines(lines, PageHeight - PageTop - 2, PageHeight - 2, RowHeight);
    for (size_t r = 0; r < runs.size(); ++r) {
        if (runs[r].NewPage)
            NewPage();
        const int height = runs[r].Lines * RowHeight;
        Row->AddPiece(NewPiece(2, RowTop, ContentWidth - 2, height));
        // Each row records how many of the area's lines it holds; DistributeAnswer reads these
        // counts.
        Row->LineCount = runs[r].Lines;
        Row->Height += height;
        Row->Register(q);
        if (r + 1 < runs.size())
            continue;
        PageTop += height;
        RowTop += height;
        AppendRow();
    }
    // The answer is shared out after every row is registered with the question through Register.
    DistributeAnswer(q);
}

void TContentObject::ReplaceBlanks(TQuestion *material)
{
    if (!MeasureEdit)
        return;
    QTextDocument &document = *MeasureEdit->document();
    document.clear();
    QTextCursor cursor(&document);
    vocamo::RtfReader::insert(cursor, material->Content);
    QString text = document.toPlainText();
    const std::vector<TBlankEdit> edits = ReplaceBlankMarkers(text, material->BlankNumbers);
    if (edits.empty())
        return;
    for (const TBlankEdit &edit : edits) {
        cursor.setPosition(edit.Position);
        cursor.setPosition(edit.Position + edit.Length, QTextCursor::KeepAnchor);
        cursor.insertText(edit.Text);
    }
    // The question's stored content is replaced, so the change remains after layout.
    material->Content = vocamo::RtfWriter::write(document);
}

void TContentObject::DistributeAnswer(TQuestion *q)
{
    QStringList lines;
    // With AnswerMemo the answer is wrapped exactly as displayed; without it, only explicit
    // newlines split the lines.
    if (AnswerMemo) {
        AnswerMemo->setPlainText(q->AnswerContent);
        lines = WrappedLines(*AnswerMemo);
    } else {
        lines = q->AnswerContent.split(QLatin1Char('\n'));
    }
    int k = 0;
    for (size_t i = 0; i < q->Rows.size(); ++i) {
        TShower *row = q->Rows[i];
        const int n = row->LineCount;
        const bool last = i + 1 == q->Rows.size();
        QStringList kept;
        for (int j = k; j < int(lines.size()) && (last || j < k + n); ++j) {
            if (!IsBlank(lines[j]))
                kept << lines[j];
        }
        row->Text = kept.join(QLatin1Char('\n')).trimmed();
        k += n;
    }
}
