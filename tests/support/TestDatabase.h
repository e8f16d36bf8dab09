#pragma once

#include <QString>
#include <QStringList>

// The database the server's tests run on. By default the server's SQLite file in its data
// folder. A test run with VOCAMO_TEST_POSTGRES set to the file that
// scripts/postgres-cluster wrote (the address of a throw-away PostgreSQL cluster) runs on
// PostgreSQL instead: each FreshTestDatabase() is then a new, empty schema of the
// cluster's database, addressed by a URL that names it as the search path.
//
//     options.database = FreshTestDatabase(&error); // "" on SQLite
struct TTestDatabase
{
    bool postgres = false;
    QString unavailable; // why the PostgreSQL run cannot happen (QSKIP with it)
};
TTestDatabase TestDatabaseKind();
// A new empty database for one test ("" on SQLite); empty with `error` set on failure.
QString FreshTestDatabase(QString *error);
// Runs `statements` on the server's database: `database` when set (PostgreSQL), else the
// SQLite file `sqliteFile`. False with `error` set at the first that fails.
bool ExecOnTestDatabase(const QString &database, const QString &sqliteFile, const QStringList &statements,
                        QString *error);
