#pragma once

#include "store/NamedList.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class SqliteDataset;
class TAdoChannel;
class TQuestionTypeInfo;
class TShower; // a display row of the paper's layout (exam/Showers.h)

// The exercise paper in memory: questions, materials and their choices as loaded from the
// store, the section headers that group a paper by question type, and the paper object
// that numbers, scores and records an attempt. QtCore only.

// The built-in name of a question type ("" for types without one).
QString QuestionTypeName(int type);
// The hardness label: 0 "未定", 1 "容易", 2 and above "困难".
QString HardnessLabel(int hardness);
// The section numerals "一".."九", "A".."Z": the n-th (from 1); "" outside 1..35.
QString SectionNumeral(int section);
// How a type is answered (subType matters for type 13 only).
bool IsChoiceType(int type, int subType);
bool IsWrittenType(int type, int subType);
// Types whose material text holds numbered blanks (5, 6, 7, 10, 11, 12).
bool IsClozeType(int type);
// Types whose questions are ordered by Number inside their material (the cloze types and 14).
bool IsNumberedType(int type);
// Whether choices are loaded for the type: 1-5, 15-18, 23, and 13 unless written.
bool LoadsChoices(int type, int subType);

// Replaces stream by the bytes its trimmed text encodes as hexadecimal digit pairs (either
// case), stopping at the first pair that is not hexadecimal.
void DecodeHexRtf(QByteArray &stream);

// Anything with rich-text content that can be cut into display pieces.
class TShowerBase
{
public:
    virtual ~TShowerBase() = default;

    int Left = 0, Top = 0, Height = 0, Width = 0;
    int ItemIndex = 0;  // the 1-based choice index of a choice or a piece of one
    QByteArray Content; // RTF text
    quint8 PieceKind = 0;
    bool IsExplanation = false;
    std::vector<TShowerBase *> Pieces; // not owned

    TShowerBase *Origin() const { return m_origin; }
    // Sets the origin and adds this piece to the origin's Pieces.
    void SetOrigin(TShowerBase *origin);

private:
    TShowerBase *m_origin = nullptr;
};

// A display piece.
class TComplicatedTestContent : public TShowerBase
{
};

class TChoice : public TShowerBase
{
public:
    explicit TChoice(TAdoChannel *channel) : Channel(channel) {}

    TAdoChannel *Channel = nullptr;
    int QuestionID = 0;
    QString Text; // trimmed ChoiceContent
    int TextWidth = 0;
    bool MultiLine = false; // Text holds a line feed, carriage return or vertical tab
};

// One question, material or section header.
class TQuestion : public TShowerBase
{
public:
    explicit TQuestion(TAdoChannel *channel) : Channel(channel) {}

    TAdoChannel *Channel = nullptr;
    std::vector<std::unique_ptr<TChoice>> Choices; // in ChoiceIndex order
    std::vector<TShower *> Rows;                   // display rows, not owned
    int MaterialID = 0, QuestionType = 0, QuestionID = 0, QuestionSuiteFlag = 0, Hardness = 0,
        QuestionOrder = 0;
    QString QuestionSubject, QuestionTitle; // chooser summaries only
    double AnswerScore = 0;
    int KeyIndex = 0, AnswerKey = 0;
    int DisplayNumber = 0;
    int AttemptCount = 0; // chooser summaries only
    int LastDate = 0;     // day number, chooser summaries only
    double Accuracy = 0;  // chooser summaries only
    int Number = 0, CharCount = 0, Versatile = 0;
    QString AnswerContent;
    bool Correct = false;
    int SuiteID = 0;
    int SubType = 0;
    TQuestionTypeInfo *TypeInfo = nullptr; // section headers only (owned by the paper)
    int LineCount = 0;
    bool Answered = false;
    int PanelHeight = 138;
    bool GivenItem = false;
    QByteArray Explanation;
    QByteArray ModelAnswer;
    int Columns = 1;
    QString HashCode;
    double TotalScore = 0, PartCorrectScore = 0;
    int TypeSequence = 0, Sequence = 0;
    QStringList BlankNumbers; // materials: "Number=DisplayNumber"
    int QNum1 = 0;

    // Reads the question's choices from the store (only for the types that have them).
    void LoadChoices();
    TChoice *ChoiceAt(int index) const;
    int ChoiceCount() const { return int(Choices.size()); }
    bool IsMaterial() const { return QuestionSuiteFlag == 0; }
    bool IsHeader() const { return QuestionType == 0; }
    bool IsChoiceType() const { return ::IsChoiceType(QuestionType, SubType); }
    bool IsWrittenType() const { return ::IsWrittenType(QuestionType, SubType); }
    QString TypeName() const { return QuestionTypeName(QuestionType); }
    const QByteArray &ExplanationStream() const { return Explanation; }
    const QByteArray &ModelAnswerStream() const { return ModelAnswer; }
    void AddRow(TShower *row) { Rows.push_back(row); }
    void ClearRows() { Rows.clear(); }
};

// The totals of one section (one question type) of a paper.
class TQuestionTypeInfo
{
public:
    double TotalScore = 0;
    double AnswerScore = 0;
    int Count = 0;
    int QuestionType = 0;
};

// Asks the learner a yes/no question; true to go on.
using TConfirmHook = std::function<bool(const QString &text)>;

// The paper.
class TSuite
{
public:
    explicit TSuite(TAdoChannel *channel) : Channel(channel) {}

    TAdoChannel *Channel = nullptr;
    TNamedList<TQuestionTypeInfo> TypeInfos; // by type number, in order of first appearance
    TNamedList<TQuestion> Questions;         // display order; by QuestionID (0 for headers)
    quint8 SourceKind = 0;                   // 0 a paper to answer, 1 an answered attempt
    int SuiteRef = 0;                        // the paper, or the attempt once SourceKind is 1
    int AttemptID = 0;
    int UserID = 0;
    quint8 State = 0; // 0 answering, 1 marked, 2 analysis
    bool NeedsRelayout = false;
    // Asked before a paper with unanswered questions is submitted; without one the
    // submission goes on.
    TConfirmHook Confirm;

    void AddQuestion(std::unique_ptr<TQuestion> question);
    void AddTypeInfo(std::unique_ptr<TQuestionTypeInfo> info);
    int QuestionCount() const { return Questions.Count(); }
    TQuestion *QuestionAt(int index) const { return Questions.At(index); }
    TQuestion *QuestionByID(int id) const;
    // Clear list, then add every matching question as (DisplayNumber, question).
    void QuestionsOfMaterial(int materialID, std::vector<std::pair<QString, TQuestion *>> &list) const;
    void QuestionsOfType(int type, std::vector<std::pair<QString, TQuestion *>> &list) const;
    TQuestion *FirstAnswerable() const;
    TQuestionTypeInfo *TypeInfo(int type) const;
    int CountTotal() const;
    double PointsTotal() const;
    double ScoreTotal() const;
    bool IsAnswering() const { return State == 0; }
    bool IsMarked() const { return State != 0; }
    void BeginAnalysis() { State = 2; }
    QString Title() const;
    QString TypeHeading(int type) const;

    // Grades the paper, records the attempt and sends the answers. False (nothing changed)
    // when the learner declines to submit with unanswered questions; firstUnanswered is
    // then the question to go to.
    bool Submit(int totalTime, int &firstUnanswered);
    int CreateAttempt(int totalTime);
    bool SaveAnswer(TQuestion &question, int attemptID);
    bool UpdateQuestionInfo(const TQuestion &question);
    bool UpdateMaterialInfo(const TQuestion &material);

    // The text of the unanswered-question prompt for the list and count.
    static QString UnansweredPrompt(const QString &numbers, int count);

private:
    // The answer envelopes of the graded questions, visited from last to first.
    bool Grade(QJsonArray &answers);
};

// One entry of the type lists of the question filter.
class TSuiteTypeObject
{
public:
    int QuestionType = 0;
    QString TypeName;
};

// The data of a row of the question chooser: the question id and its summary.
class TWrapper
{
public:
    TWrapper(int key, std::unique_ptr<TQuestion> item) : Key(key), Item(std::move(item)) {}

    int Key = 0;
    std::unique_ptr<TQuestion> Item;
};

// Builds questions and papers from dataset rows.
class TQuestionFactory
{
public:
    TAdoChannel *Channel = nullptr;

    void SetChannel(TAdoChannel *channel) { Channel = channel; }
    // A question from the dataset's current row.
    std::unique_ptr<TQuestion> CreateQuestion(SqliteDataset &dataset, bool withChoices) const;
    std::unique_ptr<TQuestion> NewQuestion() const;
    // A paper from every row of the dataset, for the paper suiteRef.
    std::unique_ptr<TSuite> BuildSuite(SqliteDataset &dataset, int suiteRef) const;
    // The paper suiteID as a new exercise layer opens it (nullptr when the store fails).
    std::unique_ptr<TSuite> OpenPaper(int suiteID) const;
};

// The program's one factory.
TQuestionFactory &QuestionFactory();
