/*
 * Chooses between SQLite and PostgreSQL for the server tests from the VOCAMO_TEST_POSTGRES
 * variable, which names a file whose first line is either a cluster address or an "unavailable: "
 * reason. FreshTestDatabase creates a new schema in that cluster on each call and returns an
 * address that selects it. ExecOnTestDatabase runs statements on either kind, through
 * SqliteDatabase or through libpq.
 */
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QFile>

#include "platform/SqliteDatabase.h"

#include <libpq-fe.h>

#include <atomic>

namespace {

QString ClusterFile()
{
    // Empty when the variable is unset, which means SQLite.
    return qEnvironmentVariable("VOCAMO_TEST_POSTGRES");
}

// The first line of the cluster's file: its address, or "unavailable: <why>".
QString ClusterLine()
{
    QFile file(ClusterFile());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unavailable: no PostgreSQL cluster was started (%1 is missing)")
            .arg(ClusterFile());
    // Only the first line counts, trimmed of its line break.
    return QString::fromUtf8(file.readLine()).trimmed();
}

} // namespace

TTestDatabase TestDatabaseKind()
{
    TTestDatabase kind;
    // The default kind is SQLite, with no reason to skip.
    if (ClusterFile().isEmpty())
        return kind;
    kind.postgres = true;
    const QString line = ClusterLine();
    if (line.startsWith(QLatin1String("unavailable")))
        kind.unavailable =
            QStringLiteral("PostgreSQL run skipped: ") + line.mid(int(qstrlen("unavailable: ")));
    return kind;
}

QString FreshTestDatabase(QString *error)
{
    if (ClusterFile().isEmpty())
        return {};
    const QString address = ClusterLine();
    // The process id and this counter make each schema name unique: the second call in process
    // 4321 gives "t4321_1".
    static std::atomic<int> made{0};
    // The returned address passes -csearch_path=<schema> (%3D encodes '='), so unqualified names
    // in that connection go to the new schema.
    const QString schema =
        QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(made.fetch_add(1));
    PGconn *conn = PQconnectdb(address.toUtf8().constData());
    QString problem;
    if (PQstatus(conn) != CONNECTION_OK) {
        problem = QString::fromUtf8(PQerrorMessage(conn));
    } else {
        PGresult *result = PQexec(conn, QStringLiteral("create schema %1").arg(schema).toUtf8().constData());
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            problem = QString::fromUtf8(PQresultErrorMessage(result));
        PQclear(result);
    }
    // libpq needs PQfinish even for a connection that failed.
    PQfinish(conn);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem.trimmed();
        return {};
    }
    // The cluster's address ends in its query ("...?host=DIR&port=N").
    return address + QStringLiteral("&options=-csearch_path%3D") + schema;
}

bool ExecOnTestDatabase(const QString &database, const QString &sqliteFile, const QStringList &statements,
                        QString *error)
{
    // An empty database means SQLite.
    if (database.isEmpty()) {
        SqliteDatabase db;
        if (!db.open(sqliteFile)) {
            if (error)
                *error = db.lastError();
            return false;
        }
        for (const QString &statement : statements) {
            // Each statement runs on its own, with no transaction, so those before a failing one
            // stay applied.
            if (!db.exec(statement)) {
                if (error)
                    *error = statement + QStringLiteral(": ") + db.lastError();
                return false;
            }
        }
        return true;
    }
    PGconn *conn = PQconnectdb(database.toUtf8().constData());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (!ok && error)
        *error = QString::fromUtf8(PQerrorMessage(conn));
    for (const QString &statement : statements) {
        // After a failed connection no statement runs and ok stays false.
        if (!ok)
            break;
        PGresult *result = PQexec(conn, statement.toUtf8().constData());
        // PGRES_TUPLES_OK is accepted so that statements returning rows also count as success.
        ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        if (!ok && error)
            *error = statement + QStringLiteral(": ") + QString::fromUtf8(PQresultErrorMessage(result));
        PQclear(result);
    }
    PQfinish(conn);
    return ok;
}
