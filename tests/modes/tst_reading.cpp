// The reading layer against the embedded reference server and its bucket: the article
// chooser, cutting into screens, scores, word marks and highlights written back as the
// learner's copy, the learner's copy preferred, failed downloads and uploads.

#include "support/SignedInHost.h"

#include "controls/Symbols.h"
#include "dialogs/Articlefrm.h"
#include "modes/ReadingScreens.h"
#include "modes/TextStrategy.h"
#include "oss/ObjectStorage.h"
#include "platform/rtf/RtfParser.h"
#include "server/ServerContent.h"
#include "store/Routine.h"
#include "sync/Requests.h"
#include "sync/ServerLink.h"
#include "sync/protocol/Protocol.h"
#include "sync/protocol/ReadingKeys.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTreeWidget>

namespace {

const QString Account = QStringLiteral("8613900000007");
constexpr int kEscape = 27; // virtual-key codes
constexpr int kNumpad1 = 97;

// Builds a minimal RTF document with a bold title paragraph followed by one paragraph per entry.
// Title and paragraphs go in as UTF-8 bytes as they stand, so the tests pass only plain words. An
// empty title, as for article 4, leaves a blank first paragraph.
QByteArray ArticleRtf(const QString &title, const QStringList &paragraphs)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\b " + title.toUtf8() + "\\b0\\par\n";
    for (const QString &paragraph : paragraphs)
        rtf += paragraph.toUtf8() + "\\par\n";
    return rtf + "}";
}

// Produces words river0 … river{words-1}, closing a paragraph after every 60th word (i % 60 ==
// 59). So 900 words give exactly 15 paragraphs and leave nothing over.
QStringList LongParagraphs(int words)
{
    QStringList paragraphs;
    QString paragraph;
    for (int i = 0; i < words; ++i) {
        paragraph += QStringLiteral("river%1 ").arg(i);
        if (i % 60 == 59) {
            paragraphs << paragraph.trimmed();
            paragraph.clear();
        }
    }
    // Keeps a shorter last paragraph when words isn't a multiple of 60; 130 words give 60, 60 and
    // 10.
    if (!paragraph.isEmpty())
        paragraphs << paragraph.trimmed();
    return paragraphs;
}

// The reading library of these tests: chapter R01 with a short, a long, a plain-text and a blank
// article, chapter R02 with 101 small ones.
void AddLibrary(TServerContent &content)
{
    content.articles.clear(); // in place of the shipped library
    content.readingChapters = {{QStringLiteral("R01"), QStringLiteral("0000"), QStringLiteral("初级"), 1},
                               {QStringLiteral("R02"), QStringLiteral("0000"), QStringLiteral("中级"), 2}};
    // Hashes are "HASH" plus the id zero-padded to four digits (1 → HASH0001, 100 → HASH0100), the
    // same rule Descriptor uses, so descriptors built in the tests name these articles. The
    // sequence is the article's order within its chapter.
    const auto add = [&](int id, const char *chapter, int sequence, const QByteArray &material) {
        const QString hash = QStringLiteral("HASH%1").arg(id, 4, 10, QLatin1Char('0'));
        content.articles.append(TContentArticle{
            id, QLatin1String(chapter), QStringLiteral("Article %1").arg(id), hash, sequence, material});
    };
    add(1, "R01", 3,
        ZipBytes(ArticleRtf(QStringLiteral("The River"), {QStringLiteral("We walk by the river every day."),
                                                          QStringLiteral("The water is cold and clear.")}),
                 QStringLiteral("a.rtf")));
    add(2, "R01", 1,
        ZipBytes(ArticleRtf(QStringLiteral("A Long Walk"), LongParagraphs(900)), QStringLiteral("b.rtf")));
    // Stored unzipped, so opening it exercises the path where a damaged archive is shown as its
    // raw text.
    add(3, "R01", 2, QByteArray("Plain words, not an archive."));
    // An empty title and a whitespace-only paragraph make the blank article, expected to give one
    // empty screen.
    add(4, "R01", 4, ZipBytes(ArticleRtf(QString(), {QStringLiteral("  ")}), QStringLiteral("d.rtf")));
    // Ids 100 to 200 give 101 articles with sequence equal to id, one more than the chooser
    // accepts.
    for (int id = 100; id < 201; ++id)
        add(id, "R02", id,
            ZipBytes(ArticleRtf(QStringLiteral("Small"), {QStringLiteral("Tiny.")}),
                     QStringLiteral("s.rtf")));
}

// The bucket as the program sees it, with every download noted and uploads that fail on
// demand.
class TWatchedStorage : public TObjectStorage
{
public:
    explicit TWatchedStorage(std::unique_ptr<TObjectStorage> real) : m_real(std::move(real)) {}
    // Records every requested key, including ones whose download then fails, before delegating.
    bool GetObject(const QString &key, const QString &localFile) override
    {
        Gets << key;
        return m_real->GetObject(key, localFile);
    }
    // Counts every attempt, failed ones included. While FailPuts is set it returns false without
    // calling the real bucket, so nothing is stored.
    bool PutObject(const QString &localFile, const QString &key) override
    {
        ++Puts;
        return !*FailPuts && m_real->PutObject(localFile, key);
    }
    bool ObjectExists(const QString &key) override { return m_real->ObjectExists(key); }

    QStringList Gets;
    int Puts = 0;
    // Tests flip the flag through this pointer between actions to make later uploads fail or
    // succeed.
    std::shared_ptr<bool> FailPuts = std::make_shared<bool>(false);

private:
    std::unique_ptr<TObjectStorage> m_real;
};

// Mirrors AddLibrary's id, hash and title, so the program finds the matching server article; an id
// with no library entry gives a descriptor whose download fails.
TArticle Descriptor(int id, int hardness = 0)
{
    TArticle article;
    article.ArticleId = id;
    article.HashCode = QStringLiteral("HASH%1").arg(id, 4, 10, QLatin1Char('0'));
    article.Title = QStringLiteral("Article %1").arg(id);
    article.Hardness = hardness;
    return article;
}

// A point over the character at index of the view's text.
QPoint PointAt(const QTextEdit *view, int index)
{
    QTextCursor cursor(view->document());
    cursor.setPosition(index);
    const QRect left = view->cursorRect(cursor);
    cursor.setPosition(index + 1);
    const QRect right = view->cursorRect(cursor);
    return {(left.left() + right.left()) / 2, left.center().y()};
}

// QTextCursor::charFormat reports the format of the character before the cursor, so placing it at
// index + 1 reads the character at index. The const_cast only satisfies the cursor constructor;
// the cursor is used just for reading.
QTextCharFormat FormatAt(const QTextDocument *document, int index)
{
    QTextCursor cursor(const_cast<QTextDocument *>(document));
    cursor.setPosition(index + 1);
    return cursor.charFormat();
}

} // namespace

// One program run on the embedded server (whose content is the fixture's plus the library
// above) with its bucket watched.
class ReadingRun : public TSignedInHost
{
public:
    // The setup hook installs a storage factory that starts the server link. It returns null when
    // the link fails to start or the bucket description is incomplete. Otherwise it wraps the
    // cloud bucket in a watcher and keeps a non-owning pointer to it in storage for the test's
    // counters.
    explicit ReadingRun(ModesFixture &fx)
        : TSignedInHost(fx, Account, [this, &fx](TSyncClient &sync) {
              fx.centre->SetObjectStorageFactory([this, &sync]() -> std::unique_ptr<TObjectStorage> {
                  TServerLink &link = sync.Link();
                  if (!link.Start() || !link.Bucket().IsComplete())
                      return nullptr;
                  auto watched = std::make_unique<TWatchedStorage>(
                      std::make_unique<TCloudOss>(CloudOssConfig(link.Bucket(), link.CaFile())));
                  storage = watched.get();
                  return watched;
              });
          })
    {}
    // The factory lambda captures this, so it is cleared here; a later run or the fixture can then
    // never call into a destroyed ReadingRun.
    ~ReadingRun() override
    {
        if (m_fx.world) {
            m_fx.world->StopAll();
            m_fx.world->Load();
        }
        m_fx.world.reset();
        m_fx.centre->SetObjectStorageFactory(nullptr);
    }

    // Opens a reading layer on the articles through the host's tool-bar command.
    TTextStrategy *open(std::vector<TArticle> articles)
    {
        // Stands in for the chooser dialog: it fills the choice with the given articles and
        // reports acceptance.
        m_fx.world->ChooseArticles = [articles](std::vector<TArticle> &chosen) {
            chosen = articles;
            return true;
        };
        m_fx.world->ToolbarCommand(6);
        // Null when the command didn't leave a text layer on top; callers check it with QVERIFY.
        auto *layer = dynamic_cast<TTextStrategy *>(m_fx.world->TopLayer());
        if (layer) {
            // Messages and questions are recorded instead of shown. Questions get the current
            // answer, false by default, so Esc keeps the layer until a test sets it.
            layer->Inform = [this](const QString &text) { informed << text; };
            layer->Ask = [this](const QString &text) {
                asked << text;
                return answer;
            };
        }
        return layer;
    }

    // Whatever storage the centre currently holds, which may be null when the factory returned
    // none.
    TObjectStorage *bucket() { return m_fx.centre->ObjectStorage(); }

    // The learner's copy of an article in the bucket as text runs; empty when absent.
    vocamo::RtfContent learnerCopy(const QString &hash)
    {
        // The earlier download is deleted first, so the file read below always comes from this
        // call's download.
        const QString file = m_fx.dir() + QStringLiteral("/copy.zip");
        QFile::remove(file);
        // An absent copy, or no bucket at all, yields empty content. With the watcher installed,
        // this download is also recorded in Gets.
        if (!bucket() || !bucket()->GetObject(ReadingKeys::LearnerCopy(Account, hash), file))
            return {};
        QFile archive(file);
        if (!archive.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = archive.readAll();
        // The downloaded archive is unpacked in bytes, which then hold the RTF parsed into runs
        // and formats.
        UnzipStream(bytes);
        return vocamo::ParseRtf(bytes);
    }

    TWatchedStorage *storage = nullptr;
    QStringList informed, asked;
    bool answer = false;
};

class TestReading : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModesFixture> fx;

    TRichEdit3 *view() const { return fx->world->TextView(); }

private slots:
    // Redirects QStandardPaths' writable locations to test locations, so remembered settings such
    // as the last chapter stay apart from a real user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each test gets a fresh fixture whose server content is replaced by the library above;
    // editServerContent reports its failure text.
    void init()
    {
        fx = std::make_unique<ModesFixture>();
        QVERIFY(fx->ready());
        QString error;
        QVERIFY2(fx->editServerContent(AddLibrary, &error), qPrintable(error));
    }
    void cleanup() { fx.reset(); }

    void chooserListsReadArticlesWithTheirScores()
    {
        ReadingRun run(*fx);
        QVERIFY(run.signedIn);
        // Articles 1 and 3 read (scores 2 and 1), article 2 not yet.
        for (const auto &[id, score, day] : {std::tuple{1, 2, 45000}, std::tuple{3, 1, 45100}}) {
            // Count carries the day of reading. Days 45000 and 45100 appear as the dates in the
            // rows for articles 1 and 3 below, and scores 2 and 1 appear as their score captions.
            Protocol::TRequest reading{.OperateType = Protocol::Op::ReadingState,
                                       .UserId = DataCenter()->CurrentUserId(),
                                       .WordId = id,
                                       .Ability = score,
                                       .Count = day};
            QCOMPARE(AnswerCode(PostRequest(QLatin1String(Protocol::QueryOperation), reading.ToJson())), 0);
        }
        TfrmArticle dialog(fx->window.get());
        dialog.Start();
        // The root holds the reading library with its two chapters; selecting the first chapter
        // lists its four articles.
        QCOMPARE(dialog.tvZj->topLevelItem(0)->text(0), QStringLiteral("阅读库"));
        QCOMPARE(dialog.tvZj->topLevelItem(0)->childCount(), 2);
        dialog.tvZj->setCurrentItem(dialog.tvZj->topLevelItem(0)->child(0));
        QCOMPARE(dialog.lblCount->text(), QStringLiteral("4"));
        QStringList rows;
        // Each row joins the id padded to five digits, title, score caption and date. Unread
        // articles show the unscored caption and a fixed date.
        for (int i = 0; i < dialog.lvArticle->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = dialog.lvArticle->topLevelItem(i);
            rows << QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join(
                QLatin1Char('|'));
        }
        // Sorted by the order in the chapter (2, 3, 1, 4).
        QCOMPARE(rows, (QStringList{QStringLiteral("00002|Article 2|未定|2011-01-01"),
                                    QStringLiteral("00003|Article 3|容易|2023-06-23"),
                                    QStringLiteral("00001|Article 1|困难|2023-03-15"),
                                    QStringLiteral("00004|Article 4|未定|2011-01-01")}));
        // The chapter is remembered for the next time.
        TfrmArticle again(fx->window.get());
        // A new dialog starts on the chapter selected in the previous one.
        again.Start();
        QCOMPARE(again.tvZj->currentItem()->text(0), QStringLiteral("初级"));
        // A column click sorts by it, ascending.
        again.SortBy(2);
        // Article 1, the only one with score 2, ends in the last row.
        QCOMPARE(again.lvArticle->topLevelItem(3)->text(0), QStringLiteral("00001"));
    }

    void chooserRefusesMoreThanAHundred()
    {
        ReadingRun run(*fx);
        QVERIFY(run.signedIn);
        TfrmArticle dialog(fx->window.get());
        QStringList notices;
        dialog.Inform = [&](const QString &text) { notices << text; };
        dialog.show();
        // Selection and the OK button are driven on the dialog as it is shown.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.tvZj->setCurrentItem(dialog.tvZj->topLevelItem(0)->child(1));
        QCOMPARE(dialog.lvArticle->topLevelItemCount(), 101);
        dialog.lvArticle->selectAll();
        dialog.btnOK->click();
        // With all 101 selected, OK is refused with a notice and the dialog stays open.
        QCOMPARE(notices, QStringList{QStringLiteral("不能选择超过100个项目。")});
        QVERIFY(dialog.isVisible());
        // Deselecting the first row (id 100) leaves exactly 100. Rows follow sequence, which
        // equals id, so the first chosen article is 101.
        dialog.lvArticle->topLevelItem(0)->setSelected(false);
        dialog.btnOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Chosen().size(), size_t(100));
        QCOMPARE(dialog.Chosen().front().ArticleId, 101);
    }

    void longArticleIsCutIntoScreensOfTheView()
    {
        ReadingRun run(*fx);
        TTextStrategy *layer = run.open({Descriptor(2), Descriptor(4)});
        QVERIFY(layer);
        // Two articles give two pages. The 900-word article alone needs more than two screens.
        QCOMPARE(layer->PageCount(), 2);
        QVERIFY2(layer->SubPageCount() > 2, qPrintable(QString::number(layer->SubPageCount())));
        // A screen is measured in view lines: the line count comes from the view height and the
        // layer's line height. The lines laid out across all blocks must fill the screen, with one
        // line fewer allowed.
        const int lines = LinesPerScreen(view()->height(), layer->LineHeight);
        // Every screen but the last holds exactly that many lines in the view.
        int shown = 0;
        for (QTextBlock block = view()->document()->begin(); block.isValid(); block = block.next())
            shown += block.layout() ? block.layout()->lineCount() : 0;
        QVERIFY2(shown >= lines - 1 && shown <= lines,
                 qPrintable(QStringLiteral("%1 of %2").arg(shown).arg(lines)));
        QVERIFY(view()->toPlainText().startsWith(QStringLiteral("A Long Walk")));
        QCOMPARE(fx->world->StatusLabel(QStringLiteral("记忆分值"))->Caption(), QStringLiteral("未定"));
        QVERIFY(fx->saveScreenshot(QStringLiteral("reading-layer")));
        // The blank article: one empty screen.
        layer->GoToPage(1, 0);
        QCOMPARE(layer->SubPageCount(), 1);
        QVERIFY(view()->toPlainText().trimmed().isEmpty());
        QVERIFY(run.informed.isEmpty());
    }

    void scoresOnlyWithCtrl()
    {
        ReadingRun run(*fx);
        TTextStrategy *layer = run.open({Descriptor(1)});
        QVERIFY(layer);
        // A plain '3' leaves the score unscored (Hardness 0). With Ctrl the same key sets Hardness
        // 2, and Ctrl with numpad 1 switches the caption to the one article 3 had with score 1.
        fx->world->Perform('3', 0);
        QCOMPARE(layer->Current->Texts.Hardness, 0);
        QCOMPARE(fx->world->StatusLabel(QStringLiteral("记忆分值"))->Caption(), QStringLiteral("未定"));
        fx->world->Perform('3', vocamo::kCtrlFlag);
        QCOMPARE(layer->Current->Texts.Hardness, 2);
        QCOMPARE(fx->world->StatusLabel(QStringLiteral("记忆分值"))->Caption(), QStringLiteral("困难"));
        fx->world->Perform(kNumpad1, vocamo::kCtrlFlag);
        QCOMPARE(fx->world->StatusLabel(QStringLiteral("记忆分值"))->Caption(), QStringLiteral("容易"));
    }

    void escAsksBeforeLeaving()
    {
        ReadingRun run(*fx);
        TTextStrategy *layer = run.open({Descriptor(1)});
        QVERIFY(layer);
        // The first Esc is asked about and answered no, so the layer stays on top. Once answer is
        // true the next Esc leaves reading.
        fx->world->Perform(kEscape, 0);
        QCOMPARE(run.asked, QStringList{QStringLiteral("您是否退出阅读？")});
        QCOMPARE(fx->world->TopLayer(), layer);
        run.answer = true;
        fx->world->Perform(kEscape, 0);
        QVERIFY(!fx->world->TopIs(TLayerKind::Reading));
    }

    void failedDownloadAndDamagedArchive()
    {
        ReadingRun run(*fx);
        TArticle missing = Descriptor(9);
        missing.HashCode = QStringLiteral("NOSUCHHASH");
        // Article 9 with an unknown hash has nothing on the server to download. QTRY_COMPARE polls
        // until the single failure notice arrives or times out.
        TTextStrategy *layer = run.open({missing, Descriptor(3)});
        QVERIFY(layer);
        QTRY_COMPARE(run.informed, QStringList{QStringLiteral("文章下载失败")});
        QCOMPARE(layer->SubPageCount(), 1);
        QVERIFY(view()->toPlainText().trimmed().isEmpty());
        // The damaged archive is read as the text itself.
        layer->GoToPage(1, 0);
        QCOMPARE(view()->toPlainText().trimmed(), QStringLiteral("Plain words, not an archive."));
        // Showing the unzipped article 3 as text produces no further notice.
        QCOMPARE(run.informed.size(), 1);
    }

    // The first letter of a word does not mark it; the second turns it red, again restores
    // the text colour. A passage gets the pen's highlight. The program ends and starts
    // again: the marks are in the learner's copy on the server's bucket, and the article
    // opens from that copy.
    void marksReachTheLearnersCopyAcrossRuns()
    {
        const QString hash = Descriptor(1).HashCode;
        {
            // The inner block ends the first run, whose destructor stops the world and clears the
            // factory before the second run starts as a fresh program.
            ReadingRun run(*fx);
            QVERIFY(run.signedIn);
            TTextStrategy *layer = run.open({Descriptor(1)});
            QVERIFY(layer);
            // The title's "River" is capitalised, so this finds the lowercase word in the body,
            // after the title and hence above index 0.
            const int river = int(view()->toPlainText().indexOf(QStringLiteral("river")));
            QVERIFY(river > 0);
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, PointAt(view(), river));
            QVERIFY(FormatAt(view()->document(), river).foreground().color() != QColor(Qt::red));
            QCOMPARE(run.storage->Puts, 0);
            // The second click on the word marks all five letters, river to river + 4, but not the
            // space at river + 5, and causes exactly one upload.
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, PointAt(view(), river + 1));
            QCOMPARE(FormatAt(view()->document(), river).foreground().color(), QColor(Qt::red));
            QCOMPARE(FormatAt(view()->document(), river + 4).foreground().color(), QColor(Qt::red));
            QVERIFY(FormatAt(view()->document(), river + 5).foreground().color() != QColor(Qt::red));
            QCOMPARE(run.storage->Puts, 1);
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, PointAt(view(), river + 2));
            QCOMPARE(FormatAt(view()->document(), river).foreground().color(),
                     vocamo::colorFromWin(fx->centre->Config.FontColor));
            // The copy checked after the restart shows "river" red, so this fourth press leaves
            // the word marked again.
            layer->WordClick(0, PointAt(view(), river + 3)); // a press, not a double click
            // A passage highlighted with the current pen.
            const int water = int(view()->toPlainText().indexOf(QStringLiteral("water is cold")));
            QTextCursor passage(view()->document());
            passage.setPosition(water);
            // 13 is the length of "water is cold", so exactly that passage is selected before the
            // pen action.
            passage.setPosition(water + 13, QTextCursor::KeepAnchor);
            view()->setTextCursor(passage);
            layer->MenuAction(7);
            QCOMPARE(FormatAt(view()->document(), water).background().color(),
                     vocamo::colorFromWin(fx->centre->Config.PenColor));
            QVERIFY(fx->saveScreenshot(QStringLiteral("reading-marks")));
            // Unsaved is clear because each change was uploaded successfully.
            QVERIFY(!layer->Current->Unsaved);
        }
        ReadingRun run(*fx);
        QVERIFY(run.signedIn);
        const vocamo::RtfContent copy = run.learnerCopy(hash);
        QString red, highlighted;
        for (const vocamo::RtfItem &item : copy.items) {
            if (item.kind != vocamo::RtfItem::Kind::Text)
                continue;
            const vocamo::RtfCharFormat &format = copy.formats.at(size_t(item.format));
            // 0xFF0000 is the red the view shows. A background other than -1 counts as
            // highlighted, so the collected runs must be exactly the marked word and the
            // highlighted passage.
            if (format.foreground == 0xFF0000)
                red += item.text;
            if (format.background != -1)
                highlighted += item.text;
        }
        QCOMPARE(red, QStringLiteral("river"));
        QCOMPARE(highlighted, QStringLiteral("water is cold"));
        // Opened again: the learner's copy, not the library's.
        run.storage->Gets.clear();
        run.open({Descriptor(1)});
        QCOMPARE(run.storage->Gets, QStringList{ReadingKeys::LearnerCopy(Account, hash)});
        const int river = int(view()->toPlainText().indexOf(QStringLiteral("river")));
        QCOMPARE(FormatAt(view()->document(), river).foreground().color(), QColor(Qt::red));
    }

    void failedUploadIsTriedAgain()
    {
        ReadingRun run(*fx);
        QVERIFY(run.signedIn);
        TTextStrategy *layer = run.open({Descriptor(1)});
        QVERIFY(layer);
        *run.storage->FailPuts = true;
        // The first lowercase "walk" is in the body. Clicking its second letter marks it and
        // triggers the one upload attempt, which fails here.
        const int walk = int(view()->toPlainText().indexOf(QStringLiteral("walk")));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, PointAt(view(), walk + 1));
        QCOMPARE(run.storage->Puts, 1);
        QVERIFY(layer->Current->Unsaved);
        // After the failed upload the layer still holds the change as unsaved, and no copy exists
        // in the bucket.
        QVERIFY(run.learnerCopy(Descriptor(1).HashCode).items.empty());
        *run.storage->FailPuts = false;
        // The layer's end uploads what is still unsaved.
        fx->world->Perform(kEscape, 0);
        run.answer = true;
        fx->world->Perform(kEscape, 0);
        QVERIFY(!fx->world->TopIs(TLayerKind::Reading));
        QCOMPARE(run.storage->Puts, 2);
        QVERIFY(!run.learnerCopy(Descriptor(1).HashCode).items.empty());
    }
};

QTEST_MAIN(TestReading)
#include "tst_reading.moc"
