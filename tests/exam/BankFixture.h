#pragma once

// The exercise bank of tests/exam/bank built by the real builder into a content file, the
// reference server on 127.0.0.1 serving it, a real store with the scoring template, and a
// sync client signed in to the server.

#include "sync/SyncFixture.h"

#include <QProcess>

class BankFixture
{
public:
    // Builds the content once per test program; an empty text on success, else the reason.
    static QString BuildContent(const QString &path)
    {
        const QString source = qEnvironmentVariable("VOCAMO_SOURCE_DIR");
        QProcess builder;
        builder.start(qEnvironmentVariable("VOCAMO_BIN_DIR") + QStringLiteral("/vocamo-build-store"),
                      {QStringLiteral("--data"), source + QStringLiteral("/data"),
                       QStringLiteral("--exercises"), source + QStringLiteral("/tests/exam/bank"),
                       QStringLiteral("--server-content"), path});
        if (!builder.waitForFinished(120000))
            return QStringLiteral("the builder did not finish");
        return builder.exitCode() == 0 ? QString() : QString::fromUtf8(builder.readAllStandardError());
    }

    // The scoring template of user 12 for the bank's types: section order = type, 2 points.
    static QString TemplateRows()
    {
        QString rows;
        for (const int type : {1, 2, 3, 4, 5, 6, 13, 14, 15, 23})
            rows += QStringLiteral("insert into QuestionTypeInfo values (12, %1, %1, 'n', 'd', 2, 0);\n")
                        .arg(type);
        return rows;
    }

    // Starts the server on content and signs in; false (with a warning) when anything fails.
    bool Start(const QString &content)
    {
        TServerOptions options;
        options.dataDir = m_serverDir.path();
        options.openRegistration = true;
        options.contentPath = content;
        server = std::make_unique<TReferenceServer>(options);
        QString error;
        if (!server->start(&error)) {
            qWarning() << "server did not start:" << error;
            return false;
        }
        if (!store.create(userRow(1, QStringLiteral("me")) + TemplateRows()))
            return false;
        centre = store.openCentre();
        client = std::make_unique<TSyncClient>(*centre, settingsFor(server->baseUrl()));
        return SignIn(testAccount(), QLatin1String(TestPassword)) && centre->CurrentUserId() > 0;
    }

    ~BankFixture()
    {
        client.reset();
        centre.reset();
        server.reset();
    }

    // A single integer the statement yields on the store (-1 when nothing).
    qint64 Scalar(const QString &sql)
    {
        SqliteDataset *rows = centre->Channel->OpenNamed(QStringLiteral("test"), sql);
        return rows && !rows->eof() ? rows->field(0).asLargeInt() : -1;
    }

    QTemporaryDir m_serverDir;
    StoreFixture store;
    std::unique_ptr<TReferenceServer> server;
    std::unique_ptr<TDataCenter> centre;
    std::unique_ptr<TSyncClient> client;
};
