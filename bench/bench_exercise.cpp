// The exercise layer's main-thread work on a paper of 100 questions with materials (a cloze
// text with numbered blanks, reading texts, short options in columns, long options, written
// answers with writing areas), signed in to the reference server on 127.0.0.1:
// (a) laying the whole paper out into pages (target < 300 ms);
// (b) an answer key on the selected question (target < 16 ms);
// (c) submitting the paper: scoring, the attempt and answer rows, the queued batch
//     (target < 100 ms).

#include "controls/SimpleGrid.h"
#include "exam/Paper.h"
#include "exam/Question.h"
#include "modes/NewTestStrategy.h"
#include "modes/QueueWorld.h"
#include "server/ReferenceServer.h"
#include "store/Channels.h"
#include "store/DataCenter.h"
#include "support/BenchHarness.h"
#include "support/BenchServer.h"
#include "support/GeneratedStore.h"
#include "sync/Requests.h"
#include "sync/ServerSettings.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// SuiteID of the written paper. The same value is used in SuiteQuestion rows, in OpenPaper and in
// the strategy.
constexpr int kPaper = 1;

// RTF text holds backslashes and braces. Written as hex digits, it goes into the SQL script
// between quotes with no escaping.
QString Hex(const QByteArray &text)
{
    return QString::fromLatin1(text.toHex());
}

QByteArray Rtf(const QByteArray &text)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\f0 " + text + "}";
}

// Repeats one sentence count times. For example, (2, "story") gives "The story number 0 is read
// slowly and with care. The story number 1 is read slowly and with care. ".
QByteArray Sentences(int count, const char *word)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "The " + QByteArray(word) + " number " + QByteArray::number(i)
                + " is read slowly and with care. ";
    return text;
}

// The paper: 4 reading materials of 5 questions, a cloze material of 20 blanks, 40 single
// choices (half with short options in columns, half with long ones), 10 multiple choices
// and 10 written questions; 100 questions in all.
QString PaperScript(int userId)
{
    QString script;
    // Ids are taken with ++id, so the first row is 1001.
    int id = 1000;
    // Advances only for suite questions, so the SuiteQuestion sequence runs 1 to 100 with no gaps.
    int sequence = 0;
    // QuestionOrder repeats the question id (%1). SubType is 3 only for type 13. Material rows
    // pass suiteFlag 0 and get no SuiteQuestion row.
    const auto question = [&](int questionId, int material, int type, int number, int suiteFlag, int key,
                              int chars, const QByteArray &text) {
        script +=
            QStringLiteral("insert into Question (QuestionID, MaterialID, QuestionType, Number, "
                           "QuestionSuiteFlag, QuestionOrder, KeyIndex, SubType, CharCount, "
                           "QuestionContent, QuestionExplain) values (%1, %2, %3, %4, %5, %1, %6, %7, %8, "
                           "'%9', '%10');\n")
                .arg(questionId)
                .arg(material)
                .arg(type)
                .arg(number)
                .arg(suiteFlag)
                .arg(key)
                .arg(type == 13 ? 3 : 0)
                .arg(chars)
                .arg(Hex(Rtf(text)), Hex(Rtf("An explanation of the answer.")));
        if (suiteFlag)
            script += QStringLiteral("insert into SuiteQuestion values (%1, %2, %3, %4, %5, 2, 0);\n")
                          .arg(userId)
                          .arg(kPaper)
                          .arg(questionId)
                          .arg(type)
                          .arg(++sequence);
    };
    // Options are numbered from 1. The plain text goes between single quotes unchanged, so option
    // texts must contain no quote.
    const auto options = [&](int questionId, const QList<QByteArray> &texts) {
        for (int i = 0; i < texts.size(); ++i)
            script += QStringLiteral("insert into Choice values (%1, %2, '%3', '%4');\n")
                          .arg(questionId)
                          .arg(i + 1)
                          .arg(QString::fromLatin1(texts[i]), Hex(Rtf(texts[i])));
    };
    const QList<QByteArray> shortOptions{"cat", "dog", "pig", "hen"};
    const QList<QByteArray> longOptions{"He went to the station to meet his grandmother who came by train",
                                        "She stayed at home because it was raining all day long outside",
                                        "They played football in the park until the sun went down",
                                        "We read books in the library and wrote a short report together"};
    // Material m gets id 1001 + 6m, and its five questions follow it: 1001 then 1002–1006, up to
    // 1019 then 1020–1024. Odd q takes the short options, giving three short and two long per
    // material.
    for (int m = 0; m < 4; ++m) {
        const int material = ++id;
        question(material, 0, 4, 0, 0, 0, 0, Sentences(12, "story"));
        for (int q = 1; q <= 5; ++q) {
            question(++id, material, 4, q, 1, 2, 0, "What does the text say about the story?");
            options(id, q % 2 ? shortOptions : longOptions);
        }
    }
    // The cloze material is 1025. Its text marks blank b as ;b;, which matches the blank questions
    // 1026–1045 numbered b.
    const int cloze = ++id;
    QByteArray clozeText;
    for (int b = 1; b <= 20; ++b)
        clozeText += "Sentence " + QByteArray::number(b) + " has a blank here ;" + QByteArray::number(b)
                     + "; to fill. ";
    question(cloze, 0, 5, 0, 0, 0, 0, clozeText);
    for (int b = 1; b <= 20; ++b) {
        // Blank questions have empty content and key 1. Only their Number ties them to a mark in
        // the cloze text.
        question(++id, cloze, 5, b, 1, 1, 0, "");
        options(id, shortOptions);
    }
    // 1046–1085: odd q takes short options, so 20 questions have short options and 20 have long
    // ones.
    for (int q = 0; q < 40; ++q) {
        question(++id, 0, 3, 0, 1, 2, 0, "Choose the best answer to complete the sentence given here.");
        options(id, q % 2 ? shortOptions : longOptions);
    }
    for (int q = 0; q < 10; ++q) {
        question(++id, 0, 15, 0, 1, 5, 0, "Which of these words are nouns?");
        options(id, shortOptions);
    }
    // 1096–1105, written questions with 200 as CharCount and no options.
    for (int q = 0; q < 10; ++q)
        question(++id, 0, 13, 0, 1, 0, 200, "Write a few sentences about your school and your friends.");
    const QString hash = QStringLiteral("BENCHPAPER");
    // The Suite row is added after all its questions.
    script +=
        QStringLiteral("insert into Suite (SuiteID, UserID, Title, HashCode, ExtraCode) values (%1, %2, "
                       "'Bench paper', '%3', %4);\n")
            .arg(kPaper)
            .arg(userId)
            .arg(hash)
            .arg(ExtraCodeFor(hash, false, 0));
    return script;
}

} // namespace

int main(int argc, char *argv[])
{
    // Uses the offscreen platform unless one was set, so no display is needed. An explicit setting
    // is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!PrepareBenchHome(dir.isValid() ? dir.path() : QString(), 100, 10, "bench_exercise"))
        return 1;
    QDir().mkpath(dir.filePath(QStringLiteral("server")));
    auto server = StartBenchServer(dir.filePath(QStringLiteral("server")), 10, "bench_exercise",
                                   [](TServerContent &) {});
    if (!server)
        return 1;
    TDataCenter centre(QStringLiteral("Vocamo.mdb"), QString());
    TServerSettings settings;
    settings.BaseUrl = server->baseUrl();
    TSyncClient client(centre, settings);
    // The paper is written afterwards for CurrentUserId(), so sign-in must succeed first.
    if (!SignIn(QStringLiteral("861"), QStringLiteral("1"))) {
        std::printf("bench_exercise: cannot sign in\n");
        return 1;
    }
    if (!centre.Channel->database().execScript(PaperScript(centre.CurrentUserId()))) {
        std::printf("bench_exercise: cannot write the paper\n");
        return 1;
    }
    // Set before OpenPaper and before the strategy is built, both of which come later.
    QuestionFactory().SetChannel(centre.Channel.get());

    QWidget window;
    window.resize(900, 700);
    window.show();
    TFoundation foundation(&window);
    TQueueWorld world(&foundation);
    world.Attach();
    world.Arrange();
    auto owned = std::make_unique<TNewTestStrategy>(&foundation, &world, kPaper);
    TNewTestStrategy *layer = owned.get();
    // The world now owns the strategy. The raw pointer layer stays usable until FreeLayers at the
    // end.
    world.Push(std::move(owned));
    // Answers yes to every question the layer asks, so no prompt blocks a run.
    layer->Ask = [](const QString &) { return true; };
    std::printf("exercise layer, a paper of %d questions\n", layer->Suite->CountTotal());

    runBench(
        "(a) lay the paper out (target < 300000 us)", 20, [&] { layer->LayOut(); }, 2);
    std::printf("    %d pages\n", int(layer->Pages.size()));

    // The first single-choice question of the paper.
    bool found = false;
    // Finds the first type-3 question in page order, goes to its page and selects its grid row. If
    // there is none, found stays false and (b) runs on the current selection.
    for (int p = 0; p < int(layer->Pages.size()) && !found; ++p) {
        for (int r = 0; r < layer->Pages[size_t(p)]->RowCount() && !found; ++r) {
            const TQuestion *q = layer->Pages[size_t(p)]->RowAt(r)->Question;
            if (q && q->QuestionType == 3) {
                layer->GoToPage(p, 0);
                world.Grid()->SelectCell(0, r);
                found = true;
            }
        }
    }
    int key = 0;
    int answered = 0;
    runBench(
        "(b) an answer key in the paper view, repainted (target < 16000 us)", 200,
        [&] {
            // key cycles 0–3, giving the keys '1'–'4'. A run counts as answered when the stored
            // AnswerKey equals key + 1.
            world.Perform('1' + key, 0);
            QCoreApplication::processEvents(); // the options repaint
            const TShower *row = layer->SelectedShower();
            answered += row && row->Question && row->Question->AnswerKey == key + 1 ? 1 : 0;
            key = (key + 1) % 4;
        },
        10);
    std::printf("    %d of 210 keys answered the question (found: %s)\n", answered, found ? "yes" : "no");
    runBench(
        "(b') a page turn in the paper view, repainted (target < 16000 us)", 50,
        [&] {
            // key keeps counting from (b), so its parity, not a fixed start, decides whether the
            // first turn is 37 or 39.
            world.Perform(key++ % 2 ? 37 : 39, 0); // Left, Right
            QCoreApplication::processEvents();
        },
        4);

    // Fresh copies of the paper, answered, made before the timing.
    std::vector<std::unique_ptr<TSuite>> papers;
    // Each submit run pops one paper, so this count must be at least the number of times the
    // lambda runs. 22 are made for 20 runs plus 2.
    for (int i = 0; i < 22; ++i) {
        papers.push_back(QuestionFactory().OpenPaper(kPaper));
        papers.back()->UserID = centre.CurrentUserId();
        for (const auto &[name, question] : papers.back()->Questions) {
            question->AnswerKey = 2;
            question->Answered = true;
            question->AnswerContent = QStringLiteral("My school is big.");
        }
    }
    int attempts = 0;
    runBench(
        "    the page turn without its painting", 50, [&] { world.Perform(key++ % 2 ? 37 : 39, 0); }, 4);
    QCoreApplication::processEvents();
    runBench(
        "(c) submit the paper (target < 100000 us)", 20,
        [&] {
            int first = 0;
            // The out value first is not used.
            attempts += papers.back()->Submit(60000, first) ? 1 : 0;
            papers.pop_back();
        },
        2);
    std::printf("    %d attempts recorded\n", attempts);
    // Frees the layers while the world, foundation and window still exist.
    world.FreeLayers();
    return 0;
}
