#pragma once

#include <QString>

// The folder the program treats as its own, for its store, settings and media folders
// (no trailing slash):
// - $VOCAMO_HOME when set and not empty;
// - for an installed program (see InstalledDataFolder) the user's data folder
//   <XDG data home>/<executable name>, so nothing is ever written beside /usr/bin;
// - otherwise the folder of the running executable (a program run from its build).
QString ExecutableFolder();

// The executable's file name without its extension ("vocamo").
QString ExecutableBaseName();

// The folder of the running executable itself, whatever $VOCAMO_HOME says.
QString ExecutableOwnFolder();

// Where a program installed under a prefix keeps the files it ships: <prefix>/share/<name>
// for an executable in <prefix>/bin, when that folder exists; empty otherwise.
QString InstalledDataFolder(const QString &executableFolder, const QString &name);
// The same for the running executable.
QString InstalledDataFolder();

// A read-only file the program ships (the sample store, the reference server's content,
// the licence texts): the first of ExecutableFolder(), the executable's own folder and
// InstalledDataFolder() that holds it; empty when none does.
QString ShippedFile(const QString &name);

// First start of an installed program: makes userFolder and copies the sample store
// sharedFolder/Vocamo.mdb into it, unless userFolder holds a store already ("Vocamo.mdb" or
// "Vocamo.dat", which are never touched). The copy is written under a temporary name and
// renamed into place when complete, with the user's own default permissions (the
// installed sample is read-only). False, with the
// reason in *error, when the folder cannot be made or the sample cannot be copied.
bool PrepareUserStore(const QString &sharedFolder, const QString &userFolder, QString *error = nullptr);
