/*
 * Loads Qt's Chinese base translations and installs them on the running application once, handing
 * ownership to the application when installation works.
 */
#include "controls/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <memory>

bool InstallChineseTranslations(const QString &folder)
{
    // The translator lives as long as the application that owns it.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QString where = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), where)
        || !QCoreApplication::installTranslator(translator.get()))
        return false;
    // On failure the unique_ptr deletes the translator; on success the application becomes its
    // parent and owner.
    translator->setParent(app);
    installed = translator.release();
    return true;
}
