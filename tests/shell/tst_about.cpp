// The about box: the version, and the licence texts read from the shipped files (the data
// sources' and the libraries'), with a line for a file that is missing.

#include "support/ShellFixture.h"

#include "controls/Translations.h"
#include "shell/Aboutfrm.h"
#include "shell/ProgramEntry.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

// Each test creates a ShellFolder before anything else, and the licence files it adds are the only
// texts the about box is expected to show for that test.
class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void showsTheVersionAndTheLicences()
    {
        ShellFolder folder;
        folder.addFile(QStringLiteral("ATTRIBUTION"),
                       QByteArray("WordNet 3.0\nCopyright 2006 by Princeton University\n"));
        folder.addFile(QStringLiteral("THIRD-PARTY.txt"), QByteArray("cpp-httplib\n  MIT 许可证\n"));
        TfrmAbout about;
        QCOMPARE(about.objectName(), QStringLiteral("frmAbout"));
        QCOMPARE(about.windowTitle(), QStringLiteral("关于背词"));
        // The version label is compared against ProgramVersion(), so the test follows the version
        // without naming a number.
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("lblVersion"))->text(),
                 QStringLiteral("版本 %1").arg(ProgramVersion()));
        const QString licence = about.findChild<QLabel *>(QStringLiteral("lblLicence"))->text();
        QVERIFY(licence.contains(QStringLiteral("GPL-3.0-or-later")));
        QVERIFY(licence.contains(QStringLiteral("CC BY-SA 4.0")));
        const QString text = about.findChild<QTextBrowser *>(QStringLiteral("memLicences"))->toPlainText();
        // The ATTRIBUTION text must sit right under the data heading. The THIRD-PARTY.txt text
        // must sit under the library heading, which comes later. This checks both the content and
        // the order of the two sections.
        const qsizetype data =
            text.indexOf(QStringLiteral("【数据来源】\nWordNet 3.0\nCopyright 2006 by Princeton University"));
        const qsizetype libraries =
            text.indexOf(QStringLiteral("【程序库与字体】\ncpp-httplib\n  MIT 许可证"));
        QVERIFY(data >= 0);
        QVERIFY(libraries > data);
        // The icon label must carry a picture, not only text.
        QVERIFY(!about.findChild<QLabel *>(QStringLiteral("imgIcon"))->pixmap().isNull());
    }

    void namesAMissingFile()
    {
        ShellFolder folder;
        folder.addFile(QStringLiteral("THIRD-PARTY.txt"), QByteArray("zlib\n"));
        // A file holding only blanks is treated like a missing one and gets the not-found line.
        // The texts are trimmed, so "zlib\n" ends the result as "zlib" with no newline.
        folder.addFile(QStringLiteral("ATTRIBUTION"), QByteArray("  \n"));
        // Each pair is a file name and its heading. Sections follow the order of the pairs, not
        // the order the files were added. A blank line separates sections, and a name with no file
        // still gets its section.
        const QString text =
            AboutLicences({{QStringLiteral("ATTRIBUTION"), QStringLiteral("数据来源")},
                           {QStringLiteral("NO-SUCH-FILE"), QStringLiteral("其他")},
                           {QStringLiteral("THIRD-PARTY.txt"), QStringLiteral("程序库与字体")}});
        QCOMPARE(text, QStringLiteral("【数据来源】\n（未找到许可说明文件 ATTRIBUTION）\n\n"
                                      "【其他】\n（未找到许可说明文件 NO-SUCH-FILE）\n\n"
                                      "【程序库与字体】\nzlib"));
    }

    void theButtonIsChineseAndClosesTheBox()
    {
        ShellFolder folder;
        // Translations are installed before the dialog is built, so the standard Ok button already
        // carries the Chinese label checked below.
        InstallChineseTranslations();
        TfrmAbout about;
        auto *buttons = about.findChild<QDialogButtonBox *>(QStringLiteral("btnOK"));
        QVERIFY(buttons);
        QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
        QCOMPARE(ok->text(), QStringLiteral("确定"));
        // The box is shown first so that its hidden state after the click proves the click closed
        // it.
        about.show();
        QSignalSpy accepted(&about, &QDialog::accepted);
        ok->click();
        // Exactly one accepted signal: the button accepts the dialog once, not twice.
        QCOMPARE(accepted.size(), 1);
        QVERIFY(!about.isVisible());
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
