#include "store/Environment.h"

#include "platform/AppPaths.h"
#include "store/Routine.h"

#include <QSettings>

namespace {

// The spelling under which names holds name without regard to letter case: name itself
// when present as it is, else the first that differs only in case, else name.
QString storedSpelling(const QStringList &names, const QString &name)
{
    if (names.contains(name))
        return name;
    for (const QString &stored : names) {
        if (stored.compare(name, Qt::CaseInsensitive) == 0)
            return stored;
    }
    return name;
}

} // namespace

TIni::TIni(const QString &fileName) : FileName(fileName)
{
    if (DelphiTrim(FileName).isEmpty())
        FileName = ExecutableFolder() + QLatin1Char('/') + ExecutableBaseName() + QStringLiteral(".ini");
}

TIni::~TIni() = default;

QSettings &TIni::settings()
{
    // FileName is a public field; follow it when a caller points it elsewhere.
    if (!m_settings || m_settingsFile != FileName) {
        m_settings = std::make_unique<QSettings>(FileName, QSettings::IniFormat);
        m_settingsFile = FileName;
    }
    return *m_settings;
}

// QSettings matches names exactly; a settings file's sections and keys are found without
// regard to letter case, so each name is taken in the spelling the file already has.
void TIni::beginSection(QSettings &ini)
{
    ini.beginGroup(storedSpelling(ini.childGroups(), Section));
}

QString TIni::storedKey(QSettings &ini, const QString &key)
{
    return storedSpelling(ini.childKeys(), key);
}

QString TIni::ReadText(const QString &key)
{
    QSettings &ini = settings();
    beginSection(ini);
    const QVariant value = ini.value(storedKey(ini, key));
    ini.endGroup();
    if (!value.isValid())
        return Default;
    // A value holding commas comes back as a list; join it as it was written.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void TIni::WriteText(const QString &key, const QString &value)
{
    QSettings &ini = settings();
    beginSection(ini);
    ini.setValue(storedKey(ini, key), value);
    ini.endGroup();
    ini.sync();
}
