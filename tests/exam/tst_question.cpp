// The paper model on a real store: building papers, numbering, scoring, the recorded
// attempt, the exam flag and rows that do not follow the rules.

#include "store/StoreFixture.h"

#include "exam/Paper.h"
#include "exam/Question.h"
#include "platform/SqliteDataset.h"
#include "store/Channels.h"

namespace {

// Every paper here is built for user 1; the scoring template belongs to user 12 and ResetPapers
// copies it to user 1, as materialFormAndTemplate checks.
constexpr int User = 1;

QString Hex(const char *text)
{
    // The store keeps rich texts as the hexadecimal digits of their bytes, so "{}" is written as
    // 7b7d; DecodeHexRtf turns such a stream back into the bytes.
    return QString::fromLatin1(QByteArray(text).toHex());
}

// A question row: id, material, type, number, suite flag, key, subtype, versatile.
QString QuestionRow(int id, int material, int type, int number, int suiteFlag, int key, int subType = 0,
                    int versatile = 0)
{
    // The id fills both QuestionID and QuestionOrder, and the two hex RTF texts take the last
    // placeholders %9 and %10.
    return QStringLiteral(
               "insert into Question (QuestionID, MaterialID, QuestionType, Number, QuestionSuiteFlag, "
               "QuestionOrder, KeyIndex, SubType, Versatile, QuestionContent, QuestionExplain) values "
               "(%1, %2, %3, %4, %5, %1, %6, %7, %8, '%9', '%10');\n")
        .arg(id)
        .arg(material)
        .arg(type)
        .arg(number)
        .arg(suiteFlag)
        .arg(key)
        .arg(subType)
        .arg(versatile)
        .arg(Hex("{\\rtf1 question}"), Hex("{\\rtf1 because}"));
}

QString ChoiceRows(int question, int count)
{
    // Choices are numbered from 1 and named "choice n"; four of them give ChoiceAt indexes 0 to 3,
    // and index 4 then finds nothing.
    QString rows;
    for (int i = 1; i <= count; ++i) {
        rows += QStringLiteral("insert into Choice values (%1, %2, 'choice %2', '%3');\n")
                    .arg(question)
                    .arg(i)
                    .arg(Hex("{\\rtf1 choice}"));
    }
    return rows;
}

// The scoring template of user 12: type, section order, points.
QString TemplateRows()
{
    QString rows;
    // Each triple is type, section order, points: type 4 comes first at 3 points, type 3 second at
    // 2, type 5 third at 1.5, and type 23 carries 0 points, which the paper counts as 0.5.
    const QList<std::array<double, 3>> types{{4, 1, 3},  {3, 2, 2},  {5, 3, 1.5}, {15, 4, 4},
                                             {14, 5, 1}, {23, 6, 0}, {13, 7, 5}};
    for (const auto &[type, sequence, score] : types) {
        rows += QStringLiteral("insert into QuestionTypeInfo values (12, %1, %2, 'name', 'desc', %3, 0.5);\n")
                    .arg(int(type))
                    .arg(int(sequence))
                    .arg(score);
    }
    return rows;
}

} // namespace

class TestQuestion : public QObject
{
    Q_OBJECT

private:
    // A new store and channel are made before every test in init, so no row or paper survives from
    // one test to the next.
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<TAdoChannel> m_channel;

    TAdoChannel &channel() { return *m_channel; }
    // A fresh paper of user 1 holding the given questions, opened as the exercise layer does.
    std::unique_ptr<TSuite> paperOf(const QList<QPair<int, int>> &typeAndId, bool examining = false)
    {
        // Resetting first empties the papers, so the new paper gets id 1 in these tests; the true
        // argument adds each id as a single question rather than as a whole material.
        if (!ResetPapers(channel(), User))
            return nullptr;
        const int suite = CreatePaperRow(channel(), User, QStringLiteral("Zelvo试卷"), examining);
        for (const auto &[type, id] : typeAndId)
            AddToPaper(channel(), User, type, true, id, suite);
        // The factory must hold this test's channel before OpenPaper reads the rows; cleanup
        // clears it again.
        QuestionFactory().SetChannel(m_channel.get());
        auto paper = QuestionFactory().OpenPaper(suite);
        if (paper)
            paper->UserID = User;
        return paper;
    }
    qint64 scalar(const QString &sql)
    {
        SqliteDataset *rows = channel().OpenNamed(QStringLiteral("test"), sql);
        // -1 marks a failed query or no row, so it cannot be mistaken for a count of 0.
        return rows && !rows->eof() ? rows->field(0).asLargeInt() : -1;
    }

private slots:
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        // A reading material (100) with two questions, two standalone choice questions, a
        // cloze material (300) with blanks numbered 2 and 1, a cloze material shown without
        // numbers (400), a multiple-choice question, an ordering with a given item.
        const QString rows =
            TemplateRows() + QuestionRow(100, 0, 4, 0, 0, 0) + QuestionRow(101, 100, 4, 1, 1, 2)
            + ChoiceRows(101, 4) + QuestionRow(102, 100, 4, 2, 1, 1) + ChoiceRows(102, 4)
            + QuestionRow(201, 0, 3, 0, 1, 3) + ChoiceRows(201, 4) + QuestionRow(202, 0, 3, 0, 1, 1)
            + ChoiceRows(202, 4) + QuestionRow(300, 0, 5, 0, 0, 0) + QuestionRow(301, 300, 5, 2, 1, 1)
            + ChoiceRows(301, 4) + QuestionRow(302, 300, 5, 1, 1, 4) + ChoiceRows(302, 4)
            + QuestionRow(400, 0, 5, 0, 0, 1) + QuestionRow(401, 400, 5, 1, 1, 1)
            + QuestionRow(501, 0, 15, 0, 1, 5) + ChoiceRows(501, 4) + QuestionRow(600, 0, 14, 0, 0, 0)
            + QuestionRow(601, 600, 14, 1, 1, 2) + QuestionRow(602, 600, 14, 2, 1, 1, 0, 1)
            + QuestionRow(603, 600, 14, 3, 1, 3);
        // Material rows carry suite flag 0 and their questions flag 1; 602 alone has Versatile 1,
        // which makes it the ordering's given item, and material 400 differs from 300 in its row
        // only by KeyIndex 1.
        QVERIFY(m_store->create(rows));
        m_channel = std::make_unique<TAdoChannel>();
        QVERIFY(m_channel->OpenDatabase(m_store->path(), QString()));
    }
    void cleanup()
    {
        // The factory's channel is cleared before the channel is destroyed, so the factory is not
        // left pointing at a deleted object.
        QuestionFactory().SetChannel(nullptr);
        m_channel.reset();
        m_store.reset();
    }

    void decodeHexRtf_data()
    {
        // DecodeHexRtf works in place, reads digits in either case, skips blanks around the
        // stream, and stops at the first pair that is not hexadecimal, keeping what it decoded
        // before; a trailing odd digit is dropped.
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("upper case") << QByteArray("7B5C7274667D") << QByteArray("{\\rtf}");
        QTest::newRow("lower case") << QByteArray("7b5c7274667d") << QByteArray("{\\rtf}");
        QTest::newRow("blanks around") << QByteArray(" \r\n7B7D\r\n ") << QByteArray("{}");
        QTest::newRow("stops at a bad pair") << QByteArray("7B7Z7D") << QByteArray("{");
        QTest::newRow("odd digit left") << QByteArray("7B7") << QByteArray("{");
        // The first pair here is already not hexadecimal, so nothing is decoded.
        QTest::newRow("not hexadecimal") << QByteArray("{\\rtf1}") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void decodeHexRtf()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, bytes);
        DecodeHexRtf(stream);
        QCOMPARE(stream, bytes);
    }

    void typeRules_data()
    {
        // Type 13 alone changes with its subtype: 1 is a choice type with loaded choices, 3 a
        // written type. Matching (10) and ordering (14) count as choice types yet load no choices,
        // and types without a name give an empty string.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("subType");
        QTest::addColumn<bool>("choice");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("choices");
        QTest::addColumn<QString>("name");
        QTest::newRow("single choice") << 3 << 0 << true << false << true << QStringLiteral("单项选择题");
        QTest::newRow("matching") << 10 << 0 << true << false << false << QStringLiteral("信息匹配题");
        QTest::newRow("written cloze") << 11 << 0 << false << true << false << QString();
        QTest::newRow("13 by choice") << 13 << 1 << true << false << true << QString();
        QTest::newRow("13 written") << 13 << 3 << false << true << false << QString();
        QTest::newRow("ordering") << 14 << 0 << true << false << false << QStringLiteral("材料排序题");
        QTest::newRow("true or false") << 23 << 0 << true << false << true << QStringLiteral("判断题");
        // An unknown type is neither a choice nor a written type.
        QTest::newRow("unknown") << 40 << 0 << false << false << false << QString();
    }
    void typeRules()
    {
        QFETCH(int, type);
        QFETCH(int, subType);
        QFETCH(bool, choice);
        QFETCH(bool, written);
        QFETCH(bool, choices);
        QFETCH(QString, name);
        QCOMPARE(IsChoiceType(type, subType), choice);
        QCOMPARE(IsWrittenType(type, subType), written);
        QCOMPARE(LoadsChoices(type, subType), choices);
        QCOMPARE(QuestionTypeName(type), name);
    }

    void numerals()
    {
        // Sections 1 to 9 use Chinese numerals, 10 to 35 the letters A to Z, and 36 gets an empty
        // string.
        QCOMPARE(SectionNumeral(1), QStringLiteral("一"));
        QCOMPARE(SectionNumeral(9), QStringLiteral("九"));
        QCOMPARE(SectionNumeral(10), QStringLiteral("A"));
        QCOMPARE(SectionNumeral(35), QStringLiteral("Z"));
        QCOMPARE(SectionNumeral(36), QString());
    }

    // The first paper gets id 1; questions are numbered 1, 2, 3 in insertion order with
    // the section order and points of their type; a second insertion is ignored.
    void paperRowsAndSequences()
    {
        QVERIFY(ResetPapers(channel(), User));
        const int suite = CreatePaperRow(channel(), User, QStringLiteral("Zelvo试卷"), false);
        QCOMPARE(suite, 1);
        // 201 is type 3, so it takes section order 2 and 2 points; 102 of type 4 takes order 1 and
        // 3 points, as the expected rows show.
        QVERIFY(AddToPaper(channel(), User, 3, true, 201, suite));
        QVERIFY(AddToPaper(channel(), User, 4, true, 102, suite));
        QVERIFY(AddToPaper(channel(), User, 3, true, 202, suite));
        QVERIFY(!AddToPaper(channel(), User, 3, true, 201, suite));
        QVERIFY(!AddToPaper(channel(), User, 3, true, 999, suite + 1)); // no such paper
        QVERIFY(!AddToPaper(channel(), User, 40, true, 999, suite));    // no template row
        // Rows come back by Sequence, so the comparison checks insertion order and the per-type
        // template values together.
        SqliteDataset *rows = channel().OpenNamed(
            QStringLiteral("test"), QStringLiteral("select QuestionID, Sequence, TypeSequence, TotalScore "
                                                   "from SuiteQuestion order by Sequence"));
        QStringList seen;
        for (rows->first(); !rows->eof(); rows->next())
            seen << QStringLiteral("%1/%2/%3/%4")
                        .arg(rows->field(0).asInteger())
                        .arg(rows->field(1).asInteger())
                        .arg(rows->field(2).asInteger())
                        .arg(rows->field(3).asFloat());
        QCOMPARE(seen, (QStringList{"201/1/2/2", "102/2/1/3", "202/3/2/2"}));
    }

    // The material form puts every question of the material in; the template is copied
    // again for the user while user 12's rows stay.
    void materialFormAndTemplate()
    {
        // A stale row for user 1, type 3 at 99 points, shows that ResetPapers replaces the user's
        // rows: afterwards user 1 holds user 12's seven rows and type 3 is worth 2 again.
        QVERIFY(
            m_store->run(QStringLiteral("insert into QuestionTypeInfo values (1, 3, 9, 'old', '', 99, 0);")));
        QVERIFY(ResetPapers(channel(), User));
        QCOMPARE(scalar(QStringLiteral("select count(*) from QuestionTypeInfo where UserID = 1")), 7);
        QCOMPARE(scalar(QStringLiteral(
                     "select TypeScore from QuestionTypeInfo where UserID = 1 and QuestionType = 3")),
                 2);
        const int suite = CreatePaperRow(channel(), User, QStringLiteral("t"), false);
        // The false argument adds material 300 in material form, which brings both of its
        // questions, 301 and 302.
        QVERIFY(AddToPaper(channel(), User, 5, false, 300, suite));
        QCOMPARE(scalar(QStringLiteral("select count(*) from SuiteQuestion")), 2);
        QVERIFY(!AddToPaper(channel(), User, 5, false, 999, suite)); // a material without questions

        // The template user building a paper keeps the template.
        QVERIFY(ResetPapers(channel(), 12));
        QCOMPARE(scalar(QStringLiteral("select count(*) from QuestionTypeInfo where UserID = 12")), 7);
        QCOMPARE(scalar(QStringLiteral("select count(*) from Suite")), 0);
    }

    void examFlag_data()
    {
        QTest::addColumn<bool>("examining");
        QTest::newRow("practice") << false;
        QTest::newRow("exam") << true;
    }
    void examFlag()
    {
        QFETCH(bool, examining);
        QVERIFY(ResetPapers(channel(), User));
        // Twenty papers per case check the hash rule over many generated values rather than one.
        for (int round = 0; round < 20; ++round) {
            const int suite = CreatePaperRow(channel(), User, QStringLiteral("t"), examining);
            SqliteDataset *row = channel().OpenNamed(
                QStringLiteral("test"),
                QStringLiteral("select HashCode, ExtraCode, Examining from Suite where SuiteID = %1")
                    .arg(suite));
            const QString hash = row->field(0).asText();
            // ExtraCode is compared with the byte sum of the 32-character hash: an exam paper lies
            // 0 to 499 above it, a practice paper exactly 500 above.
            const int difference = row->field(1).asInteger() - HashByteSum(hash);
            QCOMPARE(hash.size(), 32);
            QCOMPARE(row->field(2).asInteger(), examining ? 1 : 0);
            if (examining)
                QVERIFY(difference >= 0 && difference < 500);
            else
                QCOMPARE(difference, 500);
            QCOMPARE(IsExamPaper(channel(), suite), examining);
        }
        // A value written by hand makes an exam paper.
        QVERIFY(IsExamPaper(QStringLiteral("AB"), 65 + 66 + 501));
        QVERIFY(!IsExamPaper(QStringLiteral("AB"), 65 + 66 + 500));
    }

    // Sections in TypeSequence order with numerals, question numbers running on over the
    // paper, materials numbered per section, blanks numbered in Number order (other
    // questions in the order they were put into the paper), a cloze material without
    // numbers left without them.
    void buildSuiteNumbersSectionsAndMaterials()
    {
        // Insertion order is 202, 201, 102, 101, then cloze questions 301, 302 and 401; sections
        // follow the template's order, type 4 first, then 3, then 5.
        auto paper = paperOf({{3, 202}, {3, 201}, {4, 102}, {4, 101}, {5, 301}, {5, 302}, {5, 401}});
        QVERIFY(paper);
        QStringList order;
        for (int i = 0; i < paper->QuestionCount(); ++i) {
            const TQuestion *q = paper->QuestionAt(i);
            order << QStringLiteral("%1:%2#%3")
                         .arg(q->IsHeader() ? QStringLiteral("H%1").arg(q->Versatile)
                                            : QString::number(q->QuestionID))
                         .arg(q->IsMaterial() ? QStringLiteral("m") : QString())
                         .arg(q->DisplayNumber);
        }
        // Each entry is id, m for a material, and DisplayNumber; headers show H and their type and
        // carry the section number. 102 precedes 101 because it went in first, while 302 (Number
        // 1) precedes 301 (Number 2) and takes 5, so blank 1 shows as 5 and blank 2 as 6.
        QCOMPARE(order, (QStringList{"H4:#1", "100:m#1", "102:#1", "101:#2", "H3:#2", "202:#3", "201:#4",
                                     "H5:#3", "300:m#1", "302:#5", "301:#6", "400:m#2", "401:#7"}));
        QCOMPARE(SectionNumeral(paper->QuestionAt(0)->DisplayNumber), QStringLiteral("一"));
        QCOMPARE(SectionNumeral(paper->QuestionAt(4)->DisplayNumber), QStringLiteral("二"));
        QCOMPARE(paper->QuestionByID(300)->BlankNumbers, (QStringList{"1=5", "2=6"}));
        QVERIFY(paper->QuestionByID(400)->BlankNumbers.isEmpty());
        QVERIFY(paper->QuestionByID(100)->BlankNumbers.isEmpty());
        QCOMPARE(paper->QuestionByID(101)->ChoiceCount(), 4);
        QCOMPARE(paper->QuestionByID(101)->ChoiceAt(0)->Content, QByteArray("{\\rtf1 choice}"));
        QCOMPARE(paper->QuestionByID(101)->ChoiceAt(3)->Text, QStringLiteral("choice 4"));
        QVERIFY(!paper->QuestionByID(101)->ChoiceAt(4));
        QCOMPARE(paper->QuestionByID(101)->Explanation, QByteArray("{\\rtf1 because}"));
        // Type 4 holds two questions at 3 points each; the paper's 14.5 points are 6 for reading,
        // 2 × 2 for choice and 3 × 1.5 for cloze, and its count of 7 leaves out headers and
        // materials.
        QCOMPARE(paper->TypeInfo(4)->Count, 2);
        QCOMPARE(paper->TypeInfo(4)->TotalScore, 6.0);
        QCOMPARE(paper->CountTotal(), 7);
        QCOMPARE(paper->PointsTotal(), 6.0 + 4.0 + 4.5);
        QCOMPARE(paper->FirstAnswerable()->QuestionID, 102);
        QCOMPARE(paper->Title(), QStringLiteral("Zelvo试卷"));
        // A heading with questions adds count and total points to the type's name; a type absent
        // from the paper gives the name alone.
        QCOMPARE(paper->TypeHeading(4), QStringLiteral("阅读理解(题数:2  总分:6.0)"));
        QCOMPARE(paper->TypeHeading(10), QStringLiteral("信息匹配题"));
        std::vector<std::pair<QString, TQuestion *>> list;
        // QuestionsOfMaterial lists the material's questions with their display numbers as text,
        // so 302 comes first as "5".
        paper->QuestionsOfMaterial(300, list);
        QCOMPARE(int(list.size()), 2);
        QCOMPARE(list[0].first, QStringLiteral("5"));
    }

    // An ordering's given item is answered already and carries no number.
    void orderingGivenItem()
    {
        auto paper = paperOf({{14, 601}, {14, 602}, {14, 603}});
        QVERIFY(paper);
        // The given item 602 holds AnswerKey 100 and takes no number, so 603 moves up to 2, and
        // QuestionsOfMaterial returns only the two other items.
        const TQuestion *given = paper->QuestionByID(602);
        QVERIFY(given->GivenItem);
        QVERIFY(given->Answered);
        QCOMPARE(given->AnswerKey, 100);
        QCOMPARE(given->DisplayNumber, 0);
        QCOMPARE(paper->QuestionByID(603)->DisplayNumber, 2);
        std::vector<std::pair<QString, TQuestion *>> list;
        paper->QuestionsOfMaterial(600, list);
        QCOMPARE(int(list.size()), 2);
        // The first unanswered ordering question sends the learner to the material's first item.
        int first = 0;
        // Confirm is asked about the unanswered questions; returning false refuses the submission.
        paper->Confirm = [](const QString &) { return false; };
        QVERIFY(!paper->Submit(60000, first));
        QCOMPARE(first, 601);
    }

    void allAnsweredSubmitsWithoutPrompt()
    {
        auto paper = paperOf({{3, 201}, {3, 202}});
        QVERIFY(paper);
        int prompts = 0;
        // The counter shows that Confirm is never called when every question is answered.
        paper->Confirm = [&](const QString &) {
            ++prompts;
            return true;
        };
        for (const int id : {201, 202}) {
            // Key 3 is right for 201 and wrong for 202, whose key is 1, so the paper scores 2 of 4
            // points, the 50% in the heading.
            paper->QuestionByID(id)->AnswerKey = 3;
            paper->QuestionByID(id)->Answered = true;
        }
        int first = -1;
        QVERIFY(paper->Submit(60000, first));
        QCOMPARE(prompts, 0);
        // The first attempt gets id 1 and the paper turns marked, with SourceKind 1 and SuiteRef
        // pointing at paper 1.
        QCOMPARE(paper->AttemptID, 1);
        QCOMPARE(paper->SourceKind, quint8(1));
        QCOMPARE(paper->SuiteRef, 1);
        QVERIFY(paper->IsMarked());
        QCOMPARE(paper->ScoreTotal(), 2.0);
        QCOMPARE(paper->TypeHeading(3), QStringLiteral("单项选择题(题数:2  总分:4.0  得分:2.0  正确率:50%)"));
        QCOMPARE(paper->Title(), QStringLiteral("Zelvo试卷"));
        // The attempt row records the 60000 passed as total time; each answer row stores its flag,
        // its score and the key given.
        QCOMPARE(scalar(QStringLiteral("select count(*) from AnswerSuite where ID = 1 and SuiteID = 1 and "
                                       "TotalTime = 60000 and AMend = 1 and UserID = 1")),
                 1);
        QCOMPARE(
            scalar(QStringLiteral("select CorrectFlag from Answer where QuestionID = 201 and SuiteID = 1")),
            1);
        QCOMPARE(scalar(QStringLiteral("select CorrectFlag from Answer where QuestionID = 202")), 0);
        QCOMPARE(scalar(QStringLiteral("select AnswerScore from Answer where QuestionID = 201")), 2);
        QCOMPARE(scalar(QStringLiteral("select AnswerKey from Answer where QuestionID = 202")), 3);
        QCOMPARE(scalar(QStringLiteral(
                     "select AnswerCount from QuestionInfo where UserID = 1 and QuestionID = 201")),
                 1);
        // A second attempt adds to the history and gets the next id.
        paper->SourceKind = 0;
        // Before resubmitting, SourceKind goes back to 0 and SuiteRef to the paper; the history
        // for 201 then counts two answers and 2 + 2 = 4 points.
        paper->SuiteRef = 1;
        QVERIFY(paper->Submit(10000, first));
        QCOMPARE(paper->AttemptID, 2);
        QCOMPARE(scalar(QStringLiteral(
                     "select AnswerCount from QuestionInfo where UserID = 1 and QuestionID = 201")),
                 2);
        QCOMPARE(scalar(QStringLiteral(
                     "select TotalScore from QuestionInfo where UserID = 1 and QuestionID = 201")),
                 4);
    }

    void unansweredPrompt()
    {
        auto paper = paperOf({{3, 201}, {3, 202}, {4, 101}, {4, 102}, {5, 301}, {5, 302}, {5, 401}});
        QVERIFY(paper);
        // Questions 3 and 7 (201 and 401) stay unanswered.
        for (int i = 0; i < paper->QuestionCount(); ++i) {
            TQuestion *q = paper->QuestionAt(i);
            // Display numbers run 101 #1, 102 #2, 201 #3, 202 #4, 302 #5, 301 #6, 401 #7, so
            // skipping 3 and 7 leaves 201 and 401 open.
            if (!q->IsHeader() && !q->IsMaterial() && q->DisplayNumber != 3 && q->DisplayNumber != 7) {
                q->Answered = true;
                q->AnswerKey = 1;
            }
        }
        QStringList asked;
        paper->Confirm = [&](const QString &text) {
            asked << text;
            return false;
        };
        int first = 0;
        QVERIFY(!paper->Submit(60000, first));
        // The prompt names the open display numbers joined by commas and their count, ends in
        // thirty spaces, and first receives the id of the first open question.
        QCOMPARE(asked, QStringList{TSuite::UnansweredPrompt(QStringLiteral("3,7"), 2)});
        QVERIFY(asked.first().startsWith(QStringLiteral("您还有3,7等共2道题没有完成,是否继续？")));
        QVERIFY(asked.first().endsWith(QString(30, QLatin1Char(' '))));
        QCOMPARE(first, 201);
        // A declined prompt keeps the paper answering and writes neither an attempt nor any
        // question history.
        QVERIFY(paper->IsAnswering());
        QCOMPARE(scalar(QStringLiteral("select count(*) from AnswerSuite")), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from QuestionInfo")), 0);

        // Going on grades the unanswered ones as wrong.
        paper->Confirm = [](const QString &) { return true; };
        QVERIFY(paper->Submit(60000, first));
        // Once accepted, the unanswered 201 is stored with CorrectFlag 0 and AnswerKey 0, and all
        // seven questions get an Answer row.
        QCOMPARE(scalar(QStringLiteral("select CorrectFlag + AnswerKey from Answer where QuestionID = 201")),
                 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from Answer")), 7);
    }

    void scoring_data()
    {
        // Question 501 (type 15, 4 points) has key 5 and only that exact answer earns the points;
        // answer 1, one of two keys, and 7, one too many, earn nothing. Single choice 201 is worth
        // 2.
        QTest::addColumn<int>("question");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("answer");
        QTest::addColumn<double>("earned");
        QTest::newRow("multiple: one of two keys") << 501 << 15 << 1 << 0.0;
        QTest::newRow("multiple: both keys") << 501 << 15 << 5 << 4.0;
        QTest::newRow("multiple: one too many") << 501 << 15 << 7 << 0.0;
        QTest::newRow("single: right") << 201 << 3 << 3 << 2.0;
        QTest::newRow("single: wrong") << 201 << 3 << 2 << 0.0;
    }
    void scoring()
    {
        QFETCH(int, question);
        QFETCH(int, type);
        QFETCH(int, answer);
        QFETCH(double, earned);
        auto paper = paperOf({{type, question}});
        QVERIFY(paper);
        TQuestion *q = paper->QuestionByID(question);
        q->AnswerKey = answer;
        q->Answered = true;
        int first = 0;
        QVERIFY(paper->Submit(60000, first));
        QCOMPARE(q->AnswerScore, earned);
        // Correct follows whether any points were earned, both on the question and in the stored
        // Answer row.
        QCOMPARE(q->Correct, earned > 0);
        QCOMPARE(paper->ScoreTotal(), earned);
        SqliteDataset *row = channel().OpenNamed(
            QStringLiteral("test"),
            QStringLiteral("select AnswerScore, CorrectFlag from Answer where QuestionID = %1")
                .arg(question));
        QCOMPARE(row->field(0).asFloat(), earned);
        QCOMPARE(row->field(1).asInteger(), earned > 0 ? 1 : 0);
    }

    // A type whose template gives 0 points still counts 0.5.
    void zeroPointsAreWorthHalf()
    {
        // 701 is inserted with only the columns the paper needs, plus two choices; type 23's
        // template gives 0 points.
        QVERIFY(
            m_store->run(QStringLiteral("insert into Question (QuestionID, QuestionType, QuestionSuiteFlag, "
                                        "KeyIndex) values (701, 23, 1, 1);")
                         + ChoiceRows(701, 2)));
        auto paper = paperOf({{23, 701}});
        QVERIFY(paper);
        QCOMPARE(paper->QuestionByID(701)->TotalScore, 0.5);
        QCOMPARE(paper->PointsTotal(), 0.5);
    }

    // A material's history sums its questions' after the attempt.
    void materialHistory()
    {
        auto paper = paperOf({{5, 301}, {5, 302}});
        QVERIFY(paper);
        // 301 (key 1) is answered right and 302 (key 4) wrong, so the material's history reads 3.0
        // possible points, 1.5 earned and 2 answers from its two questions.
        paper->QuestionByID(301)->AnswerKey = 1;
        paper->QuestionByID(301)->Answered = true;
        paper->QuestionByID(302)->AnswerKey = 1;
        paper->QuestionByID(302)->Answered = true;
        int first = 0;
        QVERIFY(paper->Submit(60000, first));
        SqliteDataset *row = channel().OpenNamed(
            QStringLiteral("test"), QStringLiteral("select TotalScore, AnswerScore, AnswerCount from "
                                                   "QuestionInfo where UserID = 1 and QuestionID = 300"));
        QVERIFY(!row->eof());
        QCOMPARE(row->field(0).asFloat(), 3.0);
        QCOMPARE(row->field(1).asFloat(), 1.5);
        QCOMPARE(row->field(2).asInteger(), 2);
    }

    void emptyPaperSubmitsAnAttemptWithoutAnswers()
    {
        // An empty paper has no sections and nothing answerable, yet Submit still writes one
        // attempt with no answer rows.
        auto paper = paperOf({});
        QVERIFY(paper);
        QCOMPARE(paper->QuestionCount(), 0);
        QCOMPARE(paper->TypeInfos.Count(), 0);
        QVERIFY(!paper->FirstAnswerable());
        int first = -1;
        QVERIFY(paper->Submit(60000, first));
        QCOMPARE(paper->AttemptID, 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from AnswerSuite")), 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from Answer")), 0);
    }

    // Rows that break the rules load and show what they can.
    void badRowsLoad()
    {
        // The type 40 row for user 12 matters because ResetPapers replaces user 1's rows with user
        // 12's.
        QVERIFY(m_store->run(
            QStringLiteral("insert into QuestionTypeInfo values (1, 40, 8, '', '', 1, 0);"
                           "insert into QuestionTypeInfo values (12, 40, 8, '', '', 1, 0);")
            + QuestionRow(801, 0, 40, 0, 1, 1) // unknown type
            + QuestionRow(802, 0, 3, 0, 1, 1)  // choice stream not hexadecimal
            + QStringLiteral("insert into Choice values (802, 1, 'a', 'not hex');")
            + QuestionRow(803, 9999, 5, 1, 1, 1) // cloze without its material
            + QStringLiteral("update Question set QuestionContent = 'zz' where QuestionID = 801;")));
        auto paper = paperOf({{40, 801}, {3, 802}, {5, 803}});
        QVERIFY(paper);
        // The content 'zz' is not hexadecimal, so 801 loads with empty content and, as an unknown
        // type, no choices; its heading lacks a name.
        QVERIFY(paper->QuestionByID(801)->Content.isEmpty());
        QCOMPARE(paper->QuestionByID(801)->ChoiceCount(), 0);
        QCOMPARE(paper->TypeHeading(40), QStringLiteral("(题数:1  总分:1.0)"));
        // 802's one choice loads with empty content because its stream does not decode.
        QCOMPARE(paper->QuestionByID(802)->ChoiceCount(), 1);
        QVERIFY(paper->QuestionByID(802)->ChoiceAt(0)->Content.isEmpty());
        // 803 keeps number 2 although its material 9999 is missing: 802 in section order 2 is
        // number 1, and 801 of order 8 comes after.
        QCOMPARE(paper->QuestionByID(803)->DisplayNumber, 2);
        QVERIFY(!paper->QuestionByID(9999));
        int first = 0;
        // Submitting such a paper still succeeds.
        QVERIFY(paper->Submit(60000, first));
    }
};

QTEST_GUILESS_MAIN(TestQuestion)
#include "tst_question.moc"
