#pragma once

#include <QString>

// The statements that read and write the word store, as printf-style format texts (and
// a few with "?" parameters for bound values, so noted).
// Values put in for "%s" inside quotes must first go through SqlQuoted.
namespace Statements {

inline constexpr char Feature[] = "select * from Feature ";
inline constexpr char Users[] = "select * from USERS order by User_ID";
inline constexpr char UserIds[] = "select USER_ID from USERS";
inline constexpr char UserBooks[] =
    "select * from USERBOOKS where Deletable <> 2 and USER_ID = %d Order by SEQUENCE";
inline constexpr char LookupWords[] = "select * from Totalwords ";
inline constexpr char SaveExample[] =
    "select WORD_EXAMPLE, WORD_CLASS, Word_ID from TotalWords where Word_ID = %d ";
inline constexpr char ReloadTexts[] =
    "select Word_Trans, Word_Example, WORD_CLASS from TotalWords where Word_ID = %d";
inline constexpr char WordNote[] = "select WORD_NOTE from Dictionary where WORD_ID = %d ";
inline constexpr char ExplainCount[] = "select Count(*) as ExplainCount from Dictionary where WORD_ID = %d ";
inline constexpr char Examples[] =
    "select EngContent, ChnTranslation from Example where WORD_ID = %d order by Example_Index ASC";
inline constexpr char ExampleCount[] = "select Count(*) as ExampleCount from Example where WORD_ID = %d ";
inline constexpr char Irregular[] =
    "select WordName from Irregular where PastStyle = '%s' or FinishStyle = '%s'";

// The due-word page: the account's due words joined with their content.
inline constexpr char DuePage[] =
    "select Vocamo_Ability, Vocamo_Round, Vocamo_BookID, TotalWords.WORD_NAME, Vocamo_Symbol, "
    "Vocamo_Content, WORD_SYMBOL, Word_Trans,  Vocamo_Sentence, Vocamo_WordID, "
    "Vocamo_Translation, WORD_EXPLAIN, WORD_AIDS, WORD_GREANTONYM, WORD_ANALOPY, WORD_USAGE, "
    "WORD_NEWSYMBOL,  WORD_SYNONYMY, WORD_ANTONYM, 0 as Relation_Count, Vocamo_Count, "
    "Vocamo_Time, Vocamo_CategoryID, WORD_EXAMPLE, WORD_CLASS, Example_Exist  from Vocamo, "
    "TotalWords where (Vocamo_WordID = WORD_ID) ";

// The word list: the due-page column set from TotalWords alone, with constants for the
// due-word columns, so one loader reads both. Followed by one of the three endings.
inline constexpr char WordList[] =
    "select 0 as Vocamo_Time, 0 as Vocamo_Ability, 0 as Vocamo_Round, 1 as Vocamo_BookID, "
    "WORD_NAME, WORD_SYMBOL, WORD_TRANS, WORD_USAGE, WORD_NEWSYMBOL, WORD_SYNONYMY, "
    "WORD_ANTONYM, 0 as state, 0 as ability2, 0 as state2, 0 as ability3, 0 as state3, "
    "12 as Speed, 0 as Real_Date, 0 as Vocamo_Count,  WORD_EXAMPLE, TotalWords.WORD_ID as "
    "Vocamo_WordID, WORD_CLASS,  WORD_EXPLAIN, WORD_AIDS, WORD_GREANTONYM, WORD_ANALOPY, "
    "0 as Vocamo_CategoryID,  0 as Relation_Count, '' as Vocamo_Symbol, '' as Vocamo_Content, "
    "'' as Vocamo_Sentence, '' as Vocamo_Translation, Example_Exist   from TotalWords";
inline constexpr char WordListByNames[] = "  where (%s) order by WORD_ID";
inline constexpr char WordListBySearch[] = " where (%s) order by WORD_ID";
inline constexpr char WordListByName[] = " where Word_Name = '%s' order by WORD_ID";

inline constexpr char DeleteDueWord[] =
    "delete from Vocamo where Vocamo_CategoryID = %d and Vocamo_BookID = %d and Vocamo_WordID = %d";
inline constexpr char DeleteDueWords[] = "delete from Vocamo";
inline constexpr char DueWords[] = "select * from Vocamo";

inline constexpr char Relation[] = "select * from Relation where Relation_ID = %s and User_ID = %d";
inline constexpr char RelationHardness[] =
    "select Hardness from Relation where Relation_ID = %s and User_ID = %d";
inline constexpr char RelationWordCount[] =
    "select count(*) as Relation_Count from RelationWord where User_ID = %d and REFERENCE_ID = %d";
inline constexpr char LinkWordCount[] =
    "Select count(*) as Relation_Count from LinkWords where User_ID = %d and Link_ID = %d";

inline constexpr char Layout[] =
    "select NUMBEREX, SEQUENCE, CHOICE, EXPLAIN from Interface where USER_ID = %d  order by SEQUENCE";
inline constexpr char DeleteLayout[] = "delete from Interface where USER_ID = %d and Style = %d";
inline constexpr char InsertLayout[] =
    "insert into Interface(NUMBEREX, USER_ID, Style, SEQUENCE, CHOICE, EXPLAIN)  "
    "Values( %d ,%d, %d, %d,'%s', '%s')";

// Tips of a layer for a user: the shown ones in the user's order, and the hidden ones
// (the "more" list) most used first.
inline constexpr char VisibleTips[] =
    "select Tips.LayerKey, Title, Caption, HashCode from Tips, PressCount where "
    "Tips.LayerID = PressCount.LayerID  and Tips.LayerKey = PressCount.LayerKey and "
    "Tips.LayerID = %d and UserID = %d  and Visible = 1 order by Sequence1 ASC ";
inline constexpr char HiddenTips[] =
    "select Tips.LayerKey, Title, Caption, HashCode from Tips, PressCount where "
    "Tips.LayerID = PressCount.LayerID  and Tips.LayerKey = PressCount.LayerKey and "
    "Tips.LayerID = %d and UserID = %d  and Visible = 0 order by ClickCount DESC, Sequence ASC ";

// The colour pens of a user, most recently chosen first (Sequence 1).
inline constexpr char ColourPens[] = "select * from ColorPen where UserID = %d order by Sequence limit %d";
inline constexpr char ShiftColourPens[] = "Update ColorPen set Sequence = Sequence + 1 where UserID = %d";
inline constexpr char FrontColourPen[] =
    "Update ColorPen set Sequence = 1 where PenColor = %d and UserID = %d";
inline constexpr char MaxColourPenId[] = "select Max(ID) as MaxID from ColorPen";
inline constexpr char InsertColourPen[] =
    "insert into ColorPen(UserID, ID, Title, PenColor, Sequence) Values(%d, %d, '%s', %d, 1)";
// Only the user's own most recent pens are kept; other users' pens stay.
inline constexpr char PruneColourPens[] =
    "delete from ColorPen where UserID = %d and ID not in (select ID from ColorPen where "
    "UserID = %d order by Sequence limit %d) ";
// The pen manager: every pen of the user in order, and the changes it makes to one pen.
inline constexpr char AllColourPens[] = "select * from ColorPen where UserID = %d order by Sequence";
inline constexpr char SetColourPenSequence[] =
    "update ColorPen set Sequence = %d where ID = %d and UserID = %d";
inline constexpr char DeleteColourPen[] = "delete from ColorPen where ID = %d and UserID = %d";
inline constexpr char RenameColourPen[] = "Update ColorPen set Title = '%s' where ID = %d and UserID = %d";

// The tip manager: a layer's tips of a user with their visibility in the user's order,
// and the changes it makes to one of them.
inline constexpr char LayerTipRows[] =
    "select Tips.*, Visible from Tips, PressCount where UserID = %d and PressCount.LayerKey = "
    "Tips.LayerKey and PressCount.LayerID = Tips.LayerID and PressCount.LayerID = %d order by Sequence1";
inline constexpr char SetTipVisible[] =
    "Update PressCount set Visible = %d where UserID = %d and LayerID = %d and LayerKey = %d";
inline constexpr char DeleteTip[] =
    "delete from PressCount where UserID = %d and LayerID = %d and LayerKey = %d";
inline constexpr char SetTipSequence[] =
    "Update PressCount set Sequence1 = %d where UserID = %d and LayerID = %d and LayerKey = %d";

// The tables the downloads empty and refill through datasets.
inline constexpr char DeleteQuestions[] = "delete from Question";
inline constexpr char DeleteChoices[] = "delete from Choice";
inline constexpr char DeleteQuestionInfos[] = "delete from QuestionInfo";
inline constexpr char Questions[] = "select * from Question ";
inline constexpr char Choices[] = "select * from Choice ";
inline constexpr char QuestionInfos[] = "select * from QuestionInfo ";
inline constexpr char DeleteRecordings[] = "delete from Material";
inline constexpr char Recordings[] = "select * from Material ";
inline constexpr char DeleteCompositions[] = "delete from Composition";
inline constexpr char Compositions[] = "select * from Composition";

// The texts of a writing topic: the requirement, the learner's compositions newest first
// (Sequence is the day of writing; of one day's, the later row comes first),
// then the model essays; one text; a new row's id; a new row; deleting a composition.
inline constexpr char TopicTexts[] =
    "select ID, Hashcode from Composition where ArticleID = %s and UserID in (%d, %d) order by Type "
    "asc, Sequence desc, ID desc";
inline constexpr char CompositionText[] =
    "select Type, WriteContent, WriteDate from Composition where ID = %d ";
inline constexpr char MaxCompositionId[] = "select Max(ID) as MaxID from Composition";
inline constexpr char NoComposition[] = "select * from Composition where ID = -1";
inline constexpr char DeleteComposition[] = "delete from Composition where Hashcode = '%s'";

// The trigram index of the headwords: serves name searches with a leading wildcard, kept
// in step with TotalWords by triggers. A store without it gets it when opened.
inline constexpr char WordNameIndexExists[] =
    "select count(*) as N from sqlite_master where type = 'table' and name = 'WordNameGrams'";
inline constexpr char CreateWordNameIndex[] =
    "CREATE VIRTUAL TABLE IF NOT EXISTS WordNameGrams USING fts5(WORD_NAME, content='TotalWords', "
    "content_rowid='WORD_ID', tokenize='trigram')";
inline constexpr char CreateWordNameInsertTrigger[] =
    "CREATE TRIGGER IF NOT EXISTS TotalWords_GramsInsert AFTER INSERT ON TotalWords BEGIN "
    "INSERT INTO WordNameGrams(rowid, WORD_NAME) VALUES (new.WORD_ID, new.WORD_NAME); END";
inline constexpr char CreateWordNameDeleteTrigger[] =
    "CREATE TRIGGER IF NOT EXISTS TotalWords_GramsDelete AFTER DELETE ON TotalWords BEGIN "
    "INSERT INTO WordNameGrams(WordNameGrams, rowid, WORD_NAME) VALUES ('delete', old.WORD_ID, "
    "old.WORD_NAME); "
    "END";
inline constexpr char CreateWordNameUpdateTrigger[] =
    "CREATE TRIGGER IF NOT EXISTS TotalWords_GramsUpdate AFTER UPDATE OF WORD_ID, WORD_NAME ON TotalWords "
    "BEGIN "
    "INSERT INTO WordNameGrams(WordNameGrams, rowid, WORD_NAME) VALUES ('delete', old.WORD_ID, "
    "old.WORD_NAME); "
    "INSERT INTO WordNameGrams(rowid, WORD_NAME) VALUES (new.WORD_ID, new.WORD_NAME); END";
inline constexpr char RebuildWordNameIndex[] = "INSERT INTO WordNameGrams(WordNameGrams) VALUES ('rebuild')";
// The condition of a name pattern served by the index ('%s' the quote-safe LIKE pattern).
inline constexpr char WordNameIndexTerm[] =
    " TotalWords.WORD_ID in (select rowid from WordNameGrams where WORD_NAME like '%s')";
// Exercises and exam papers: the question model, its scoring and the paper builder.
inline constexpr char ChoicesOfQuestion[] = "select * from Choice where QuestionID = %d order by ChoiceIndex";
inline constexpr char MaterialRow[] =
    "select Question.*, 0 as Hardness, 0 as AnswerKey, 0 as AnswerScore, '' as AnswerContent, 0 as "
    "SuiteID,  %d as TypeSequence, 0 as Sequence, 0 as TotalScore, 0 as PartCorrectScore  from Question "
    "where QuestionID = %d ";
// The paper a new exercise layer opens: the questions of paper %d with their places.
inline constexpr char PaperQuestions[] =
    "select Question.*, 0 as Hardness, 0 as AnswerKey, 0 as AnswerScore, '' as AnswerContent, 0 as "
    "SuiteID,  TypeSequence, Sequence, TotalScore, PartCorrectScore from Question, SuiteQuestion  where "
    "Question.QuestionID = SuiteQuestion.QuestionID  and SuiteID = %d order by Question.QuestionID";
inline constexpr char PaperTitle[] = "select Title from Suite where SuiteID = %d";
inline constexpr char AttemptTitle[] =
    "select Title from Suite where SuiteID = (select SuiteID from AnswerSuite where ID = %s)";
inline constexpr char PaperExamCode[] = "select HashCode, ExtraCode from Suite where SuiteID = %d";
inline constexpr char FirstQuestionOfMaterial[] =
    "select QuestionID from Question where MaterialID = %d order by Number";
inline constexpr char MaxAttemptId[] = "select max(ID) as MaxID from AnswerSuite";
inline constexpr char PaperHaveAnswer[] = "select HaveAnswer from Suite where SuiteID = %d";
inline constexpr char PaperHashCode[] = "select HashCode from Suite where SuiteID = %d";
inline constexpr char NewAttempt[] = "select * from AnswerSuite where ID = -1";
inline constexpr char NewAnswer[] = "select * from Answer where SuiteID = -1";
inline constexpr char QuestionInfoRow[] = "select * from QuestionInfo where UserID = %d and QuestionID = %d";
inline constexpr char MaterialHistory[] =
    "select MaterialID, Sum(AnswerScore) as AllAnswerScore, Sum(TotalScore) as AllTotalScore,  "
    "sum(AnswerCount) as AllAnswerCount from QuestionInfo, Question  where QuestionInfo.QuestionID = "
    "Question.QuestionID  and UserID = %d and MaterialID = %d group by MaterialID ";
inline constexpr char UpdateMaterialHistory[] =
    "update QuestionInfo set TotalScore = %s, AnswerScore = %s, AnswerCount = %d  where UserID = %d and "
    "QuestionID = %d";
inline constexpr char InsertMaterialHistory[] =
    "insert into QuestionInfo(UserID, QuestionID, Hardness, AnswerCount, TotalScore, AnswerScore, "
    "LastDate)  values(%d, %d, %d, %d, %s, %s, %d)";
// Building a paper: every paper and answer goes, the user's scoring template is copied
// again from the template of user 12 (TemplateUserId).
inline constexpr int TemplateUserId = 12;
inline constexpr char DeleteAttempts[] = "delete from AnswerSuite";
inline constexpr char DeleteAnswers[] = "delete from Answer";
inline constexpr char DeletePapers[] = "delete from Suite";
inline constexpr char DeletePaperQuestions[] = "delete from SuiteQuestion";
inline constexpr char DeleteTypeInfos[] = "delete from QuestionTypeInfo where UserID = %d";
inline constexpr char CopyTypeInfos[] =
    " insert into QuestionTypeInfo(UserID, QuestionType, QuestionSequence, TypeName, TypeDesc, TypeScore, "
    "TypePartScore) select %d, QuestionType, QuestionSequence, TypeName, TypeDesc, TypeScore, TypePartScore "
    "from QuestionTypeInfo where UserID = 12";
inline constexpr char MaxPaperId[] = "select Max(SuiteID) as MaxID from Suite ";
inline constexpr char NewPaper[] = "select * from Suite where UserID = %d ";
inline constexpr char PaperById[] = "select * from Suite where SuiteID = %d";
inline constexpr char PaperQuestionCount[] =
    "select Count(*) as MaxSequence from SuiteQuestion where SuiteID = %d";
inline constexpr char PaperQuestion[] =
    "Select * from SuiteQuestion where UserID = %d and SuiteID = %d and QuestionID = %d";
inline constexpr char InsertPaperQuestion[] =
    "insert into SuiteQuestion(UserID, SuiteID, QuestionID, TypeSequence, Sequence,  TotalScore, "
    "PartCorrectScore) select %d, %d, %d, QuestionSequence, %d, TypeScore,  TypePartScore from "
    "QuestionTypeInfo where QuestionType = %d and UserID = %d";
inline constexpr char QuestionsOfMaterial[] = "Select QuestionID from Question where MaterialID = %d";
// The exercise layer: hardness ratings, recordings, ordering materials and corrected scores
// ("%s" of a score: two decimals).
inline constexpr char QuestionHardness[] =
    "select Hardness from QuestionInfo where UserID = %d and QuestionID = %d";
inline constexpr char MaterialRecording[] = "select Mp3 from Material where QuestionID = %d ";
inline constexpr char GivenItemsOfMaterial[] =
    "select * from Question where MaterialID = %d and Versatile = 1";
inline constexpr char ItemsOfMaterialByNumber[] =
    "select * from Question where MaterialID = %d order by Number";
inline constexpr char UpdateAnswerScore[] =
    "update Answer set AnswerScore = %s where SuiteID = %d and QuestionID = %d";
inline constexpr char AttemptAmend[] = "select Amend from AnswerSuite where ID = %d";
inline constexpr char AddQuestionScore[] =
    "update Question set QAnswerScore = QAnswerScore + %s where QuestionID = %d";
inline constexpr char AddStudentScore[] = "Update Student set AnswerScore = AnswerScore + %s where ID = %d";

// The durable queue of background requests; values bound ("?" in order).
inline constexpr char CreatePendingRequests[] = "CREATE TABLE IF NOT EXISTS PendingRequest ("
                                                " ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                                " Operation TEXT NOT NULL,"
                                                " Body TEXT NOT NULL,"
                                                " Created REAL DEFAULT 0,"
                                                " Server TEXT NOT NULL DEFAULT '',"
                                                " UserID INTEGER NOT NULL DEFAULT 0,"
                                                " RequestId TEXT NOT NULL DEFAULT '')";
// A queue table of an older program lacks the columns naming where a request goes.
inline constexpr char PendingRequestDestination[] =
    "select Server, UserID, RequestId from PendingRequest limit 0";
inline constexpr char AddPendingRequestServer[] =
    "alter table PendingRequest add column Server TEXT NOT NULL DEFAULT ''";
inline constexpr char AddPendingRequestUser[] =
    "alter table PendingRequest add column UserID INTEGER NOT NULL DEFAULT 0";
inline constexpr char AddPendingRequestId[] =
    "alter table PendingRequest add column RequestId TEXT NOT NULL DEFAULT ''";
inline constexpr char PendingRequests[] =
    "select ID, Operation, Body, Server, UserID, RequestId from PendingRequest order by ID";
inline constexpr char InsertPendingRequest[] = "insert into PendingRequest (Operation, Body, Created, "
                                               "Server, UserID, RequestId) values (?, ?, ?, ?, ?, ?)";
inline constexpr char DeletePendingRequest[] = "delete from PendingRequest where ID = ?";
inline constexpr char PendingRequestCount[] = "select count(*) from PendingRequest";

} // namespace Statements

// text with every single quote doubled, for use inside a quoted SQL literal.
inline QString SqlQuoted(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('\''), QLatin1String("''"));
    return result;
}
