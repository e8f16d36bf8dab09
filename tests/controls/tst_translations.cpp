/*
 * Qt Test cases for InstallChineseTranslations, read through the text of standard dialog buttons.
 * Test order matters: once a translator is installed it stays for the run, so the English check
 * must run first.
 */
#include "controls/Translations.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A throwaway box with one standard button shows what the installed translators currently make of
// that button's text.
QString ButtonText(QDialogButtonBox::StandardButton which)
{
    QDialogButtonBox box(which);
    return box.button(which)->text();
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: once installed, the translator stays for the application's life.
    void folderWithoutTheFileInstallsNothing()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        // A folder without the translation file makes the call return false, and button texts stay
        // English.
        QVERIFY(!InstallChineseTranslations(empty.path()));
        QCOMPARE(ButtonText(QDialogButtonBox::Cancel), QStringLiteral("Cancel"));
    }

    void standardButtonsReadChinese_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("OK") << int(QDialogButtonBox::Ok) << QStringLiteral("确定");
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("取消");
        QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << QStringLiteral("是(&Y)");
        QTest::newRow("No") << int(QDialogButtonBox::No) << QStringLiteral("否(&N)");
    }
    void standardButtonsReadChinese()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        const QString file =
            QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm");
        // The case is skipped when Qt's Chinese base translation is absent from Qt's translations
        // path.
        if (!QFileInfo::exists(file))
            QSKIP(qPrintable(file + QStringLiteral(" is not installed (qt6-translations-l10n)")));
        QVERIFY(InstallChineseTranslations());
        QCOMPARE(ButtonText(QDialogButtonBox::StandardButton(button)), text);
        // A second call keeps the one translator.
        QVERIFY(InstallChineseTranslations());
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
