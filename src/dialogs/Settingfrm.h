#pragma once

#include "store/Catalogue.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TColourSwatch;
class TConfig;
class TUpDown;
class TUpdownEdit;

// The settings of the signed-in account ("系统配置"): the basic page edits TConfig, the
// book page chooses the books of the three study tracks on the server.
//
// Shown, it loads every control from the settings; OK copies them back and sends them to
// the server. While it is open, the window size and the desktop and book colours go into
// the settings at once and the preview callback runs, so that the main window shows them;
// putting them back on Cancel is the caller's business. The book lists change on the
// server at once and are not undone by Cancel.
class TfrmSetting : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 866;
    static constexpr int kClientHeight = 590;
    // The fixed colours of the four memory states.
    static constexpr quint32 StateColours[4] = {0x38900D, 0xF0CAA6, 0x00FFFF, 0xFF00FE};
    // The categories of the three book lists.
    static constexpr int ListCategories[3] = {5, 31, 32};

    // The owner's size fills the width and height fields.
    TfrmSetting(TConfig &config, QWidget *owner = nullptr);
    ~TfrmSetting() override;

    // Called with 0 after a previewed change.
    std::function<void(int)> Preview;
    // Picks a colour starting from `colour`; true with the new colour when confirmed. The
    // default runs ColorDialog1.
    std::function<bool(quint32 &colour)> PickColour;
    // Asks a question with OK and Cancel; the default is Confirm.
    std::function<bool(const QString &text)> Ask;

    void LoadFromConfig();
    void SaveToConfig();
    // Empties the three lists and fills them from the account's books on the server.
    void RefillBooks();
    // The list of a category: lv2 for 31, lv3 for 32, lv1 otherwise.
    QTreeWidget *ListOf(int category) const;
    // The book of a list row.
    const TKX5Book *BookOf(const QTreeWidgetItem *item) const;
    void AddBooks(int category);
    void DeleteBooks(int category);

    QTabWidget *pgc1 = nullptr;
    QWidget *tsBasic = nullptr;
    QWidget *tsVocamo = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

    QGroupBox *grp6 = nullptr;
    QCheckBox *chkShowCenter = nullptr;
    QCheckBox *chkShowMasterToolbar = nullptr;
    QCheckBox *chkShowTipPanel = nullptr;
    QCheckBox *chkUseDesktop = nullptr;
    TColourSwatch *imgDesktopColor = nullptr;
    TColourSwatch *imgBookColor = nullptr;
    TUpdownEdit *udWidth = nullptr;
    TUpdownEdit *udHeight = nullptr;

    QGroupBox *grp8 = nullptr;
    QCheckBox *chkPronouce = nullptr;
    TUpdownEdit *udFirstLineWidth = nullptr;
    QCheckBox *chkAlwaysShowTrans = nullptr;
    QCheckBox *chkShowExampleTrans = nullptr;

    QGroupBox *grp2 = nullptr;
    TUpdownEdit *udSpeed = nullptr;
    QComboBox *cbbVocamoState = nullptr;
    QCheckBox *chkIsUpperCase = nullptr;
    QLineEdit *edtGeneralFontSize = nullptr;
    TUpDown *udGeneralFontSize = nullptr;

    QGroupBox *grp3 = nullptr;
    TUpdownEdit *udStateValue1 = nullptr;
    TUpdownEdit *udStateValue2 = nullptr;
    TUpdownEdit *udStateValue3 = nullptr;
    TUpdownEdit *udStateValue4 = nullptr;
    TColourSwatch *imgStateValue1 = nullptr;
    TColourSwatch *imgStateValue2 = nullptr;
    TColourSwatch *imgStateValue3 = nullptr;
    TColourSwatch *imgStateValue4 = nullptr;

    QGroupBox *grp4 = nullptr;
    QCheckBox *chkExamining = nullptr;
    TColourSwatch *imgAnswerColor = nullptr;
    TColourSwatch *imgKeyColor = nullptr;

    QGroupBox *grp9 = nullptr;
    QLineEdit *edtVocamoTime = nullptr;
    TUpDown *udJudgeTime = nullptr;
    QLineEdit *edtTranslateTime = nullptr;
    TUpDown *udVocamoTime = nullptr;

    QGroupBox *grp5 = nullptr;
    QCheckBox *chkChnTrans = nullptr;
    QCheckBox *chkSymbol = nullptr;
    QCheckBox *chkPicture = nullptr;
    QCheckBox *chkExample = nullptr;
    QLineEdit *edtReadingFontSize = nullptr;
    TUpDown *udReadingFontSize = nullptr;

    QTreeWidget *lv1 = nullptr;
    QTreeWidget *lv2 = nullptr;
    QTreeWidget *lv3 = nullptr;
    QPushButton *btnAddBook1 = nullptr;
    QPushButton *btnAddBook2 = nullptr;
    QPushButton *btnAddBook3 = nullptr;
    QPushButton *btnDelBook1 = nullptr;
    QPushButton *btnDelBook2 = nullptr;
    QPushButton *btnDelBook3 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildBasicPage();
    void buildBookPage();
    void btnSaveClick();
    void sizeChanged();
    void swatchClick(TColourSwatch *swatch);
    void stateValue2Changed();
    void bookChecked(QTreeWidgetItem *item, int column);

    TConfig &m_config;
    QWidget *m_owner = nullptr;
    std::vector<TKX5Book> m_books; // the books of the three lists; rows keep their index
    bool m_filling = false;
};
