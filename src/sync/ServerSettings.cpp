/*
 * Reads the server addresses from section "Server" of a TIni and tells whether a URL's host is
 * this machine. FromIni switches the ini's Section and Default for its reads and puts both back
 * before returning, so the caller's ini is left as it was.
 */
#include "sync/ServerSettings.h"

#include "store/Environment.h"
#include "store/Routine.h"

#include <QRegularExpression>
#include <QUrl>

TServerSettings TServerSettings::FromIni(TIni &ini)
{
    const QString section = ini.Section;
    const QString fallback = ini.Default;
    ini.Section = QStringLiteral("Server");
    // Default is emptied for these reads; it is restored together with Section at the end.
    ini.Default.clear();
    TServerSettings settings;
    settings.BaseUrl = DelphiTrim(ini.ReadText(QStringLiteral("BaseUrl")));
    settings.SoundUrl = DelphiTrim(ini.ReadText(QStringLiteral("SoundUrl")));
    settings.BucketUrl = DelphiTrim(ini.ReadText(QStringLiteral("BucketUrl")));
    settings.BucketName = DelphiTrim(ini.ReadText(QStringLiteral("BucketName")));
    settings.BucketKeyId = DelphiTrim(ini.ReadText(QStringLiteral("BucketKeyId")));
    settings.BucketSecret = DelphiTrim(ini.ReadText(QStringLiteral("BucketSecret")));
    settings.CaFile = DelphiTrim(ini.ReadText(QStringLiteral("CaFile")));
    while (settings.BaseUrl.endsWith(QLatin1Char('/')))
        settings.BaseUrl.chop(1);
    ini.Section = section;
    ini.Default = fallback;
    return settings;
}

TServerSettings TServerSettings::FromIni()
{
    TIni ini;
    return FromIni(ini);
}

bool IsLoopbackUrl(const QString &url)
{
    const QString host = QUrl(url).host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // An address of 127.0.0.0/8 written as four numbers; not a name that begins "127.".
    static const QRegularExpression loopback(QStringLiteral("^127(\\.\\d{1,3}){3}$"));
    return loopback.match(host).hasMatch() || host == QLatin1String("::1");
}
