#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QTextBrowser;

// The licence texts of the about box: each named file's text under its heading, in
// order, found with ShippedFile; a file that is missing gives a line saying so, so an
// incomplete installation is visible rather than silent.
struct TLicenceFile
{
    QString FileName;
    QString Heading;
};
QString AboutLicences(const QList<TLicenceFile> &files);
// The files the about box shows: the data sources ("ATTRIBUTION"), then the libraries
// and fonts ("THIRD-PARTY.txt").
QList<TLicenceFile> AboutLicenceFiles();

// The about box: the program's icon, name and version, its own licences (the program
// GPL-3.0-or-later, the content CC BY-SA 4.0), and the licences of the data sources and of
// the libraries and fonts that ask for attribution.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    QLabel *imgIcon = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblSummary = nullptr;
    QLabel *lblLicence = nullptr; // the program's and the content's licences
    QTextBrowser *memLicences = nullptr;
};
