// The exercise bank end to end: a bank of three small source files built by the real
// builder into the reference server's content, the server on 127.0.0.1, and a paper built,
// answered and submitted through the real store and the sync operations.

#include "BankFixture.h"

#include "exam/Paper.h"
#include "exam/Question.h"
#include "platform/DateTime.h"
#include "platform/SqliteDataset.h"
#include "store/Channels.h"
#include "support/WaveFacts.h"
#include "sync/ContentOperations.h"
#include "sync/Operations.h"

#include <QFileInfo>
#include <QJsonArray>

#include <cmath>

namespace {

class RecordingTree : public TCatalogueTree
{
public:
    void AddNode(TBookInfo *parent, TBookInfo *child, const QString &text, int, int) override
    {
        nodes << parent->ListId + QLatin1Char('>') + child->ListId;
        titles << text;
    }
    QStringList nodes;
    QStringList titles;
};

const TQuestionEntry *Entry(const std::vector<TQuestionEntry> &entries, int id)
{
    for (const TQuestionEntry &entry : entries) {
        if (entry.QuestionId == id)
            return &entry;
    }
    return nullptr;
}

} // namespace

class TestExerciseBank : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_contentDir;
    QString m_content;
    std::unique_ptr<BankFixture> m_bank;
    TDataCenter *m_centre = nullptr;
    TReferenceServer *m_server = nullptr;
    TSyncClient *m_client = nullptr;

    TAdoChannel &channel() { return *m_centre->Channel; }
    int user() const { return m_centre->CurrentUserId(); }
    qint64 scalar(const QString &sql) { return m_bank->Scalar(sql); }
    QList<int> paperQuestions()
    {
        QList<int> ids;
        SqliteDataset *rows = channel().OpenNamed(
            QStringLiteral("test"), QStringLiteral("select QuestionID from SuiteQuestion order by Sequence"));
        for (rows->first(); !rows->eof(); rows->next())
            ids << rows->field(0).asInteger();
        return ids;
    }
    // The chooser's steps for a selection: the store's papers reset, a paper, the reading
    // questions put in at once, then the download of the rest.
    int buildPaper(const QList<int> &questions,
                   const QList<std::pair<int, int>> &readingQuestionsAndMaterials,
                   const QList<int> &materials)
    {
        if (!ResetPapers(channel(), user()))
            return 0;
        const int suite = CreatePaperRow(channel(), user(), QStringLiteral("Zelvo试卷"), false);
        QString questionList = QStringLiteral("-1");
        QString materialList = QStringLiteral("-1");
        for (const int id : questions)
            questionList += QStringLiteral(",%1").arg(id);
        for (const auto &[question, material] : readingQuestionsAndMaterials) {
            materialList += QStringLiteral(",%1").arg(material);
            AddToPaper(channel(), user(), 4, true, question, suite);
        }
        for (const int id : materials)
            materialList += QStringLiteral(",%1").arg(id);
        TStorePaperBuilder builder(channel());
        if (!DownloadExercises(questionList + QStringLiteral("@@@") + materialList, user(), suite, &builder))
            return 0;
        return suite;
    }

private slots:
    void initTestCase()
    {
        m_content = m_contentDir.filePath(QStringLiteral("bank.content"));
        const QString problem = BankFixture::BuildContent(m_content);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    void init()
    {
        m_bank = std::make_unique<BankFixture>();
        QVERIFY(m_bank->Start(m_content));
        m_centre = m_bank->centre.get();
        m_server = m_bank->server.get();
        m_client = m_bank->client.get();
        QuestionFactory().SetChannel(&channel());
    }
    void cleanup()
    {
        QuestionFactory().SetChannel(nullptr);
        m_bank.reset();
    }

    // Kind 2 is the exercise chapters, parents before children; other kinds are not the
    // exercise bank's.
    void catalogueOfChapters()
    {
        TBookInfo root(&channel(), 0);
        root.ListId = QStringLiteral("0000");
        RecordingTree tree;
        QVERIFY(LoadCatalogue(tree, root, 2));
        QVERIFY(tree.nodes.contains(QStringLiteral("0000>02")));
        QVERIFY(tree.nodes.contains(QStringLiteral("02>0201")));
        QVERIFY(tree.nodes.contains(QStringLiteral("02>0202")));
        QVERIFY(tree.nodes.indexOf(QStringLiteral("0000>02"))
                < tree.nodes.indexOf(QStringLiteral("02>0201")));
        QCOMPARE(tree.titles.at(tree.nodes.indexOf(QStringLiteral("02>0201"))), QStringLiteral("时态"));

        TBookInfo reading(&channel(), 0);
        reading.ListId = QStringLiteral("0000");
        RecordingTree other;
        QVERIFY(LoadCatalogue(other, reading, 1));
        for (const QString &node : tree.nodes)
            QVERIFY2(!other.nodes.contains(node), qPrintable(node));
    }

    // A chapter lists its answerable questions and those of its sub-chapters, materials
    // left out; nothing answered yet.
    void chapterSummaries()
    {
        const auto grammar = ListChapterQuestions(QStringLiteral("02"));
        QCOMPARE(int(grammar.size()), 3);
        QCOMPARE(grammar[0].QuestionId, 10001);
        QCOMPARE(grammar[0].QuestionType, 3);
        QCOMPARE(grammar[0].Subject, QStringLiteral("语法 / 时态"));
        QCOMPARE(grammar[0].Title, QStringLiteral("She ___ to school by bike every day."));
        QCOMPARE(grammar[0].LastDay, 40544);
        const auto cloze = ListChapterQuestions(QStringLiteral("0401"));
        QCOMPARE(int(cloze.size()), 2);
        QCOMPARE(cloze[0].MaterialId, 20004);
        QVERIFY(!Entry(ListChapterQuestions(QStringLiteral("0000")), 20001)); // a material
        QVERIFY(Entry(ListChapterQuestions(QStringLiteral("0000")), 30005));
        QVERIFY(ListChapterQuestions(QStringLiteral("99")).empty());
    }

    // Two questions of one cloze material bring every question of it; one question of a
    // reading material only that one; sequences run 1, 2, 3, 4.
    void downloadFillsThePaper()
    {
        const int suite = buildPaper({10002}, {{20002, 20001}}, {20004, 20004});
        QCOMPARE(suite, 1);
        QCOMPARE(paperQuestions(), (QList<int>{20002, 10002, 20005, 20006}));
        QCOMPARE(scalar(QStringLiteral("select max(Sequence) from SuiteQuestion")), 4);
        QCOMPARE(scalar(QStringLiteral("select count(distinct Sequence) from SuiteQuestion")), 4);
        // The download holds the materials and every question of them.
        QCOMPARE(scalar(QStringLiteral("select count(*) from Question")), 7);
        QCOMPARE(scalar(QStringLiteral("select count(*) from Question where QuestionSuiteFlag = 0")), 2);
        QCOMPARE(scalar(QStringLiteral("select count(*) from Choice where QuestionID = 10002")), 4);

        auto paper = QuestionFactory().OpenPaper(suite);
        QVERIFY(paper);
        const TQuestion *material = paper->QuestionByID(20004);
        QVERIFY(material);
        QCOMPARE(material->BlankNumbers.size(), 2);
        QVERIFY(paper->QuestionByID(20001));
        QVERIFY(!paper->QuestionByID(20003));
        // The rich texts arrive as RTF.
        QVERIFY(paper->QuestionByID(10002)->Content.startsWith("{\\rtf1"));
        QVERIFY(paper->QuestionByID(10002)->Explanation.contains("\\par"));
        QVERIFY(paper->QuestionByID(10001) == nullptr);
        QVERIFY(material->Content.contains(";1;"));
    }

    // The listening items' recordings, made by the builder from their scripts, come with the
    // download into the store's Material table, one per short dialogue, listening material,
    // question of a listening material and dictation material, and play as MP3: the
    // encoder's own decoder reads each back as seconds of sound.
    void listeningItemsBringTheirRecordings()
    {
        const int suite = buildPaper({40001, 40003}, {}, {40004});
        QVERIFY(suite > 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from Material")), 4);
        QCOMPARE(
            scalar(QStringLiteral("select count(*) from Material where QuestionID in (40001, 40002, 40003, "
                                  "40004)")),
            4);
        QTemporaryDir dir;
        SqliteDataset *rows = channel().OpenNamed(QStringLiteral("test"),
                                                  QStringLiteral("select QuestionID, Mp3 from Material"));
        QVERIFY(rows);
        for (rows->first(); !rows->eof(); rows->next()) {
            const QByteArray mp3 = rows->fieldByName("Mp3").loadBlob();
            const QString id = rows->field(0).asText();
            QVERIFY2(mp3.startsWith("\xFF\xF3") || mp3.startsWith("\xFF\xFB") || mp3.startsWith("ID3"),
                     qPrintable(id));
            const QString mp3Path = dir.filePath(id + QStringLiteral(".mp3"));
            const QString wavPath = dir.filePath(id + QStringLiteral(".wav"));
            QFile file(mp3Path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(mp3) == mp3.size());
            file.close();
            QProcess decoder;
            decoder.start(QStringLiteral("lame"),
                          {QStringLiteral("--quiet"), QStringLiteral("--decode"), mp3Path, wavPath});
            QVERIFY2(decoder.waitForFinished(30000) && decoder.exitCode() == 0, qPrintable(id));
            // More than a second of sound, every recording at the one loudness whichever
            // voices speak in it.
            QFile decoded(wavPath);
            QVERIFY(decoded.open(QIODevice::ReadOnly));
            const TWaveFacts facts = ReadWaveFacts(decoded.readAll());
            QVERIFY2(facts.valid && facts.spokenSeconds > 1.0, qPrintable(id));
            QVERIFY2(qAbs(facts.spokenRmsDb + 20) < 2.0,
                     qPrintable(QStringLiteral("%1: %2 dBFS").arg(id).arg(facts.spokenRmsDb)));
        }
        // A download without listening items empties the table again.
        buildPaper({10001}, {}, {});
        QCOMPARE(scalar(QStringLiteral("select count(*) from Material")), 0);
    }

    // The submitted answers reach the server's records, which the summaries then show as
    // attempts and accuracy.
    void answersReachTheServer()
    {
        const int suite = buildPaper({10001, 10002}, {}, {20004});
        auto paper = QuestionFactory().OpenPaper(suite);
        QVERIFY(paper);
        paper->UserID = user();
        const QList<std::pair<int, int>> answers{{10001, 2}, {10002, 1}, {20005, 1}, {20006, 2}};
        for (const auto &[id, key] : answers) {
            paper->QuestionByID(id)->AnswerKey = key;
            paper->QuestionByID(id)->Answered = true;
        }
        int first = 0;
        QVERIFY(paper->Submit(60000, first));
        QVERIFY(m_client->WaitForQueue());
        const int today = int(std::floor(nowDayNumber()));
        const auto right = m_server->questionRecord(testAccount(), 10001);
        QCOMPARE(right.answers, 1);
        QCOMPARE(right.correct, 1);
        QCOMPARE(right.lastDay, today);
        QCOMPARE(m_server->questionRecord(testAccount(), 10002).correct, 0); // one of two keys
        QCOMPARE(m_server->questionRecord(testAccount(), 20006).answers, 1);
        QCOMPARE(m_server->questionRecord(testAccount(), 10003).answers, 0);

        const auto summaries = ListChapterQuestions(QStringLiteral("0000"));
        const TQuestionEntry *answered = Entry(summaries, 10001);
        QVERIFY(answered);
        QCOMPARE(answered->TotalScore, 1);
        QCOMPARE(answered->ScoreRatio, 1.0);
        QCOMPARE(answered->LastDay, today);
        QCOMPARE(Entry(summaries, 10002)->ScoreRatio, 0.0);
        QCOMPARE(Entry(summaries, 10003)->TotalScore, 0);

        // A question rated hard shows its hardness; the filter then sorts by it.
        SendQuestionHardness(10003, 5, today);
        QVERIFY(m_client->WaitForQueue());
        QCOMPARE(Entry(ListChapterQuestions(QStringLiteral("02")), 10003)->Hardness, 2);

        struct Case
        {
            TFilterValues values;
            QString types;
            QList<int> expected;
        };
        const QList<Case> cases{
            // Every hardness, any accuracy, choice types only.
            {{QStringLiteral("02"), 0, 1, 1, 1, 0, 100}, QStringLiteral("-1,3,15,23"), {10001, 10002, 10003}},
            // Only type 15.
            {{QStringLiteral("02"), 0, 1, 1, 1, 0, 100}, QStringLiteral("-1,15"), {10002}},
            // Accuracy of 100 %, and every hardness.
            {{QStringLiteral("02"), 0, 1, 1, 1, 100, 100}, QStringLiteral("-1,3,15,23"), {10001}},
            // Not hard, accuracy at most 50 %.
            {{QStringLiteral("02"), 0, 1, 0, 1, 0, 50}, QStringLiteral("-1,3,15,23"), {10002}},
            // Hard or accuracy 100 %.
            {{QStringLiteral("02"), 1, 0, 1, 0, 100, 100}, QStringLiteral("-1,3,15,23"), {10001, 10003}},
        };
        for (const Case &test : cases) {
            QList<int> ids;
            for (const TQuestionEntry &entry : FilterQuestions(test.values, test.types))
                ids << entry.QuestionId;
            QCOMPARE(ids, test.expected);
        }
    }

    // Requests the bank refuses leave the local tables empty.
    void badRequests()
    {
        QVERIFY(!DownloadExercises(QStringLiteral("-1,x@@@-1"), user(), 0, nullptr));
        QCOMPARE(scalar(QStringLiteral("select count(*) from Question")), 0);
        TFilterValues values{QStringLiteral("02"), 0, 1, 1, 1, 0, 100};
        QVERIFY(FilterQuestions(values, QStringLiteral("-1,a")).empty());
        // A result other than 0 or 1 refuses the whole batch.
        const QByteArray body =
            QJsonDocument(
                Protocol::BatchEnvelope(
                    Protocol::Op::Answers,
                    QJsonArray{
                        Protocol::TRequest{.OperateType = 34, .UserId = user(), .WordId = 10001, .Ability = 1}
                            .ToJson(),
                        Protocol::TRequest{.OperateType = 34, .UserId = user(), .WordId = 10002, .Ability = 2}
                            .ToJson()}))
                .toJson();
        const QJsonObject answer =
            QJsonDocument::fromJson(
                m_server->handle(QLatin1String(Protocol::QueryOperation), body, m_client->Session()))
                .object();
        QCOMPARE(answer.value(QStringLiteral("code")).toInt(), int(Protocol::Code::BadValue));
        QCOMPARE(m_server->questionRecord(testAccount(), 10001).answers, 0);
    }
};

QTEST_GUILESS_MAIN(TestExerciseBank)
#include "tst_exercisebank.moc"
