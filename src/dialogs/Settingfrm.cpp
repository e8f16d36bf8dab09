/*
 * Builds and runs the settings dialog over a TConfig held by reference. The basic page's controls
 * map onto config fields: LoadFromConfig fills them on each show started by the program, and when
 * OK is pressed SaveToConfig copies them back before SaveSettings runs and the dialog accepts.
 * Window width and height and the desktop and book colours are written into the config as soon as
 * they change, and then the Preview callback runs. The book page refills its three lists through
 * RefillBooks whenever its tab is chosen. m_books holds those books and each row stores its index
 * into it, while adds, deletions and check changes call the account functions at once.
 */
#include "dialogs/Settingfrm.h"

#include "controls/Constant.h"
#include "controls/UpdownEdit.h"
#include "dialogs/Candidatefrm.h"
#include "dialogs/ColourSwatch.h"
#include "dialogs/DialogFonts.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/DialogParts.h"
#include "platform/gui/Colors.h"
#include "store/Config.h"
#include "sync/Operations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Label that is not stored and is owned by its parent; adjustSize fits it to the caption because
// only a position is given.
QLabel *MakeLabel(const QString &caption, QWidget *parent, int x, int y)
{
    auto *label = new QLabel(caption, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// Check box placed at a position and sized to its caption.
QCheckBox *MakeCheck(const QString &name, const QString &caption, QWidget *parent, int x, int y)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->move(x, y);
    box->adjustSize();
    return box;
}

TUpdownEdit *MakeUpdown(const QString &name, QWidget *parent, int x, int y, int min, int max)
{
    auto *edit = new TUpdownEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(x, y, 100, TUpdownEdit::kEditHeight);
    edit->SetMin(min);
    edit->SetMax(max);
    return edit;
}

TColourSwatch *MakeSwatch(const QString &name, QWidget *parent, int x, int y, int w, int h)
{
    auto *swatch = new TColourSwatch(parent);
    swatch->setObjectName(name);
    swatch->setGeometry(x, y, w, h);
    // Strong focus lets the swatch take keyboard focus by Tab or click; the state swatches later
    // turn this off.
    swatch->setFocusPolicy(Qt::StrongFocus);
    return swatch;
}

// A read-only number edit with its up-down beside it; the up-down shows its position in
// the edit when `attached`.
QLineEdit *MakeNumberEdit(const QString &editName, const QString &upDownName, QWidget *parent, int x, int y,
                          int min, int max, int step, bool attached, TUpDown **upDown)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(editName);
    // Read-only, so the value changes only through the arrows or through LoadFromConfig.
    edit->setReadOnly(true);
    edit->setGeometry(x, y, 60, TUpdownEdit::kEditHeight);
    auto *arrows = new TUpDown(parent);
    arrows->setObjectName(upDownName);
    arrows->setGeometry(x + 60, y, TUpdownEdit::kUpDownWidth, TUpdownEdit::kEditHeight);
    arrows->SetRange(min, max);
    arrows->SetIncrement(step);
    // Without `attached`, arrow clicks change only the up-down's position, and the edit keeps the
    // text LoadFromConfig last wrote, as with udJudgeTime.
    if (attached)
        QObject::connect(arrows, &TUpDown::Clicked, edit,
                         [edit, arrows] { edit->setText(QString::number(arrows->Position())); });
    *upDown = arrows;
    return edit;
}

} // namespace

// The config is held by reference and must outlive the dialog; several handlers write into it
// directly before OK.
TfrmSetting::TfrmSetting(TConfig &config, QWidget *owner) : QDialog(owner), m_config(config), m_owner(owner)
{
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(QStringLiteral("系统配置"));
    setFont(TahomaFont(15));
    setFixedSize(kClientWidth, kClientHeight);

    pgc1 = new QTabWidget(this);
    pgc1->setObjectName(QStringLiteral("pgc1"));
    pgc1->setGeometry(48, 19, 785, 510);
    pgc1->setFont(SongFont(15));
    // The pages are created without a parent and taken over by the tab widget in addTab.
    tsBasic = new QWidget;
    tsBasic->setObjectName(QStringLiteral("tsBasic"));
    tsVocamo = new QWidget;
    tsVocamo->setObjectName(QStringLiteral("tsVocamo"));
    pgc1->addTab(tsBasic, QStringLiteral("基  本"));
    pgc1->addTab(tsVocamo, QStringLiteral("书  本  "));
    // Each builder creates its page's controls, wires their signals and sets their tab order.
    buildBasicPage();
    buildBookPage();

    btnSave =
        MakeDialogButton(QStringLiteral("btnSave"), QStringLiteral("确定"), this, QRect(652, 543, 85, 30));
    btnSave->setDefault(true);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    btnCancel =
        MakeDialogButton(QStringLiteral("btnCancel"), QStringLiteral("取消"), this, QRect(748, 543, 85, 30));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The book lists stay empty until the book tab is chosen, and RefillBooks reloads them every
    // time it is.
    connect(pgc1, &QTabWidget::currentChanged, this, [this](int index) {
        if (pgc1->widget(index) == tsVocamo)
            RefillBooks();
    });

    // Default callbacks. Being public, they can be replaced by the caller after construction;
    // swatchClick and DeleteBooks do nothing further when they are empty.
    PickColour = [this](quint32 &colour) { return PickColourWithDialog(this, colour); };
    Ask = [this](const QString &text) { return Confirm(text, this); };
}

TfrmSetting::~TfrmSetting() = default;

void TfrmSetting::buildBasicPage()
{
    QWidget *page = tsBasic;

    grp6 = new QGroupBox(QStringLiteral("界面设置"), page);
    grp6->setObjectName(QStringLiteral("grp6"));
    grp6->setGeometry(10, 6, 370, 160);
    chkShowCenter = MakeCheck(QStringLiteral("chkShowCenter"), QStringLiteral("居中显示"), grp6, 14, 24);
    chkShowMasterToolbar =
        MakeCheck(QStringLiteral("chkShowMasterToolbar"), QStringLiteral("显示主工具栏"), grp6, 190, 24);
    chkShowTipPanel =
        MakeCheck(QStringLiteral("chkShowTipPanel"), QStringLiteral("显示操作提示工具栏"), grp6, 14, 54);
    chkUseDesktop = MakeCheck(QStringLiteral("chkUseDesktop"), QStringLiteral("使用桌布"), grp6, 190, 54);
    imgDesktopColor = MakeSwatch(QStringLiteral("imgDesktopColor"), grp6, 290, 52, 57, 25);
    MakeLabel(QStringLiteral("书本颜色："), grp6, 14, 90);
    imgBookColor = MakeSwatch(QStringLiteral("imgBookColor"), grp6, 100, 86, 57, 26);
    MakeLabel(QStringLiteral("宽度："), grp6, 14, 126);
    udWidth = MakeUpdown(QStringLiteral("udWidth"), grp6, 60, 122, 712, 10000);
    MakeLabel(QStringLiteral("高度："), grp6, 190, 126);
    udHeight = MakeUpdown(QStringLiteral("udHeight"), grp6, 236, 122, 718, 10000);

    grp8 = new QGroupBox(QStringLiteral("背词设置1"), page);
    grp8->setObjectName(QStringLiteral("grp8"));
    grp8->setGeometry(10, 174, 370, 140);
    chkPronouce = MakeCheck(QStringLiteral("chkPronouce"), QStringLiteral("单词发音"), grp8, 14, 24);
    MakeLabel(QStringLiteral("单词列宽度:"), grp8, 14, 58);
    udFirstLineWidth = MakeUpdown(QStringLiteral("udFirstLineWidth"), grp8, 110, 54, 80, 260);
    chkAlwaysShowTrans =
        MakeCheck(QStringLiteral("chkAlwaysShowTrans"), QStringLiteral("打开书本时显示释义"), grp8, 14, 86);
    chkShowExampleTrans = MakeCheck(QStringLiteral("chkShowExampleTrans"),
                                    QStringLiteral("在例句中显示中文释义"), grp8, 14, 112);

    grp4 = new QGroupBox(QStringLiteral("做题配置"), page);
    grp4->setObjectName(QStringLiteral("grp4"));
    grp4->setGeometry(10, 322, 370, 130);
    chkExamining =
        MakeCheck(QStringLiteral("chkExamining"), QStringLiteral("我在考试(禁查单词等）"), grp4, 14, 24);
    MakeLabel(QStringLiteral("习题答题颜色："), grp4, 14, 60);
    imgAnswerColor = MakeSwatch(QStringLiteral("imgAnswerColor"), grp4, 130, 56, 57, 25);
    MakeLabel(QStringLiteral("习题答案颜色："), grp4, 14, 94);
    imgKeyColor = MakeSwatch(QStringLiteral("imgKeyColor"), grp4, 130, 90, 57, 25);

    grp2 = new QGroupBox(QStringLiteral("背词设置2"), page);
    grp2->setObjectName(QStringLiteral("grp2"));
    grp2->setGeometry(395, 6, 375, 160);
    MakeLabel(QStringLiteral("记忆能力："), grp2, 14, 28);
    udSpeed = MakeUpdown(QStringLiteral("udSpeed"), grp2, 130, 24, 1, 100);
    MakeLabel(QStringLiteral("熟悉书本程度："), grp2, 14, 62);
    cbbVocamoState = new QComboBox(grp2);
    cbbVocamoState->setObjectName(QStringLiteral("cbbVocamoState"));
    cbbVocamoState->setGeometry(130, 58, 100, TUpdownEdit::kEditHeight);
    cbbVocamoState->addItems(
        {QStringLiteral("牢记"), QStringLiteral("熟悉"), QStringLiteral("认识"), QStringLiteral("陌生")});
    chkIsUpperCase =
        MakeCheck(QStringLiteral("chkIsUpperCase"), QStringLiteral("单词大写显示"), grp2, 14, 94);
    MakeLabel(QStringLiteral("字体大小："), grp2, 14, 128);
    edtGeneralFontSize =
        MakeNumberEdit(QStringLiteral("edtGeneralFontSize"), QStringLiteral("udGeneralFontSize"), grp2, 130,
                       124, 13, 16, 1, true, &udGeneralFontSize);

    grp3 = new QGroupBox(QStringLiteral("记忆状态"), page);
    grp3->setObjectName(QStringLiteral("grp3"));
    grp3->setGeometry(395, 174, 375, 160);
    const QString stateNames[4] = {QStringLiteral("牢记"), QStringLiteral("熟悉"), QStringLiteral("认识"),
                                   QStringLiteral("陌生")};
    // Each row's range is fixed here; row 3's maximum is lowered later to follow row 2's value.
    const int ranges[4][2] = {{20, 10000}, {1, 10000}, {-30000, 10000}, {-30001, -30000}};
    TUpdownEdit **values[4] = {&udStateValue1, &udStateValue2, &udStateValue3, &udStateValue4};
    TColourSwatch **swatches[4] = {&imgStateValue1, &imgStateValue2, &imgStateValue3, &imgStateValue4};
    // Four rows 32 pixels apart. Each swatch shows a fixed colour from StateColours, takes no
    // focus and shows the arrow cursor, and it is never connected to swatchClick, so its colour
    // cannot be picked.
    for (int i = 0; i < 4; ++i) {
        const int y = 24 + 32 * i;
        *swatches[i] = MakeSwatch(QStringLiteral("imgStateValue%1").arg(i + 1), grp3, 14, y + 2, 40, 21);
        (*swatches[i])->SetColour(StateColours[i]);
        (*swatches[i])->setFocusPolicy(Qt::NoFocus);
        (*swatches[i])->setCursor(Qt::ArrowCursor);
        MakeLabel(stateNames[i], grp3, 64, y + 4);
        *values[i] =
            MakeUpdown(QStringLiteral("udStateValue%1").arg(i + 1), grp3, 130, y, ranges[i][0], ranges[i][1]);
    }

    grp9 = new QGroupBox(QStringLiteral("配置"), page);
    grp9->setObjectName(QStringLiteral("grp9"));
    grp9->setGeometry(395, 342, 375, 90);
    MakeLabel(QStringLiteral("辨识时间："), grp9, 14, 26);
    edtVocamoTime = MakeNumberEdit(QStringLiteral("edtVocamoTime"), QStringLiteral("udJudgeTime"), grp9, 110,
                                   22, 1000, 20000, 500, false, &udJudgeTime);
    MakeLabel(QStringLiteral("毫秒"), grp9, 200, 26);
    MakeLabel(QStringLiteral("背记时间："), grp9, 14, 58);
    edtTranslateTime = MakeNumberEdit(QStringLiteral("edtTranslateTime"), QStringLiteral("udVocamoTime"),
                                      grp9, 110, 54, 1000, 20000, 500, true, &udVocamoTime);
    MakeLabel(QStringLiteral("毫秒"), grp9, 200, 58);
    // Hidden, yet LoadFromConfig still fills its controls and SaveToConfig still reads them, so
    // these settings pass through the dialog.
    grp9->hide();

    grp5 = new QGroupBox(QStringLiteral("显示内容"), page);
    grp5->setObjectName(QStringLiteral("grp5"));
    grp5->setGeometry(395, 342, 375, 120);
    chkChnTrans = MakeCheck(QStringLiteral("chkChnTrans"), QStringLiteral("中文释义"), grp5, 14, 24);
    chkSymbol = MakeCheck(QStringLiteral("chkSymbol"), QStringLiteral("音   标"), grp5, 190, 24);
    chkPicture = MakeCheck(QStringLiteral("chkPicture"), QStringLiteral("图    形"), grp5, 14, 52);
    chkExample = MakeCheck(QStringLiteral("chkExample"), QStringLiteral("例    句"), grp5, 190, 52);
    MakeLabel(QStringLiteral("阅读字体大小："), grp5, 14, 86);
    edtReadingFontSize =
        MakeNumberEdit(QStringLiteral("edtReadingFontSize"), QStringLiteral("udReadingFontSize"), grp5, 130,
                       82, 12, 16, 1, true, &udReadingFontSize);
    // Also hidden, in the same place as grp9; its values pass through LoadFromConfig and
    // SaveToConfig the same way.
    grp5->hide();

    // Only these four swatches open the colour picker.
    for (TColourSwatch *swatch : {imgDesktopColor, imgBookColor, imgAnswerColor, imgKeyColor})
        connect(swatch, &TColourSwatch::Clicked, this, [this, swatch] { swatchClick(swatch); });
    // Typing (key up) and arrow clicks both push the new size into the config and the preview.
    for (TUpdownEdit *size : {udWidth, udHeight}) {
        connect(size, &TUpdownEdit::OnKeyUp, this, [this] { sizeChanged(); });
        connect(size, &TUpdownEdit::OnUpDownClick, this, [this] { sizeChanged(); });
    }
    // A change to state 2 caps state 3; see stateValue2Changed.
    connect(udStateValue2, &TUpdownEdit::OnUpDownClick, this, [this] { stateValue2Changed(); });
    connect(udStateValue2, &TUpdownEdit::OnKeyUp, this, [this] { stateValue2Changed(); });

    // Keyboard order: down the left column, then down the right one.
    QWidget *order[] = {chkShowCenter,         chkShowMasterToolbar,
                        chkShowTipPanel,       chkUseDesktop,
                        imgDesktopColor,       imgBookColor,
                        udWidth->Edit(),       udHeight->Edit(),
                        chkPronouce,           udFirstLineWidth->Edit(),
                        chkAlwaysShowTrans,    chkShowExampleTrans,
                        chkExamining,          imgAnswerColor,
                        imgKeyColor,           udSpeed->Edit(),
                        cbbVocamoState,        chkIsUpperCase,
                        udStateValue1->Edit(), udStateValue2->Edit(),
                        udStateValue3->Edit(), udStateValue4->Edit()};
    // Chains each control to the next; the hidden groups' controls and the bare up-downs are left
    // out of the chain.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TfrmSetting::buildBookPage()
{
    // Three columns 256 pixels apart, one per entry of ListCategories, each with a list and its
    // add and delete buttons.
    const QString captions[3] = {QStringLiteral("综合背记书本："), QStringLiteral("拼写书本："),
                                 QStringLiteral("听写书本：")};
    QTreeWidget **lists[3] = {&lv1, &lv2, &lv3};
    QPushButton **adds[3] = {&btnAddBook1, &btnAddBook2, &btnAddBook3};
    QPushButton **deletes[3] = {&btnDelBook1, &btnDelBook2, &btnDelBook3};
    // Carried across iterations, so Tab runs list, add, delete through all three columns in turn.
    QWidget *previous = nullptr;
    for (int i = 0; i < 3; ++i) {
        const int x = 10 + 256 * i;
        MakeLabel(captions[i], tsVocamo, x, 10);
        auto *list = new QTreeWidget(tsVocamo);
        list->setObjectName(QStringLiteral("lv%1").arg(i + 1));
        list->setGeometry(x, 34, 250, 380);
        list->setColumnCount(2);
        list->setHeaderLabels({QStringLiteral("状态"), QStringLiteral("书本名称")});
        list->setColumnWidth(0, 60);
        list->setColumnWidth(1, 200);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setRootIsDecorated(false);
        // Several rows can be selected at once, and DeleteBooks removes them together.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        // No text editing; the only thing a user changes in a row is its check box in column 0.
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // itemChanged also fires when RefillBooks sets check states; bookChecked ignores those
        // through m_filling.
        connect(list, &QTreeWidget::itemChanged, this,
                [this](QTreeWidgetItem *item, int column) { bookChecked(item, column); });
        *lists[i] = list;

        // The category is captured by value, so each button acts on its own list; it is also kept
        // in the tag property.
        const int category = ListCategories[i];
        *adds[i] = MakeDialogButton(QStringLiteral("btnAddBook%1").arg(i + 1), QStringLiteral("添加"),
                                    tsVocamo, QRect(x + 60, 426, 80, 30));
        (*adds[i])->setProperty("tag", category);
        connect(*adds[i], &QPushButton::clicked, this, [this, category] { AddBooks(category); });
        *deletes[i] = MakeDialogButton(QStringLiteral("btnDelBook%1").arg(i + 1), QStringLiteral("删除"),
                                       tsVocamo, QRect(x + 150, 426, 80, 30));
        (*deletes[i])->setProperty("tag", category);
        connect(*deletes[i], &QPushButton::clicked, this, [this, category] { DeleteBooks(category); });
        for (QWidget *next : {static_cast<QWidget *>(list), static_cast<QWidget *>(*adds[i]),
                              static_cast<QWidget *>(*deletes[i])}) {
            if (previous)
                setTabOrder(previous, next);
            previous = next;
        }
    }
}

void TfrmSetting::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system and leave the controls alone. A show made by
    // the program discards control edits left over from an earlier Cancel.
    if (event->spontaneous())
        return;
    LoadFromConfig();
    pgc1->setFocus();
}

void TfrmSetting::LoadFromConfig()
{
    const TConfig &c = m_config;
    chkShowCenter->setChecked(c.ShowCenter);
    chkShowMasterToolbar->setChecked(c.ShowToolBar);
    chkShowTipPanel->setChecked(c.ShowTipPanel);
    chkUseDesktop->setChecked(c.UseDeskTop);
    imgDesktopColor->SetColour(c.DeskTopColor);
    imgBookColor->SetColour(c.BookColor);
    // With an owner, the fields show the owner's current size rather than the saved one.
    udWidth->SetPosition(m_owner ? m_owner->width() : c.FormWidth);
    udHeight->SetPosition(m_owner ? m_owner->height() : c.FormHeight);

    chkPronouce->setChecked(c.Pronounce);
    udFirstLineWidth->SetPosition(c.FirstLineWidth);
    chkAlwaysShowTrans->setChecked(c.AlwaysShowTrans);
    chkShowExampleTrans->setChecked(c.ShowExampleTrans);

    udSpeed->SetPosition(c.Speed);
    const int item = TConfig::ItemFromState(c.InitialState);
    // Any code other than the four states reads as "陌生".
    cbbVocamoState->setCurrentIndex(item >= 0 && item < cbbVocamoState->count() ? item : 3);
    chkIsUpperCase->setChecked(c.IsUpperCase);
    udGeneralFontSize->SetPosition(c.GeneralFontSize);
    // The edit shows the up-down's position after SetPosition rather than the raw config value.
    edtGeneralFontSize->setText(QString::number(udGeneralFontSize->Position()));

    udStateValue1->SetPosition(c.Addition);
    udStateValue2->SetPosition(c.FirstValue);
    // Lowers state 3's maximum to state 2's value before state 3 is set, as stateValue2Changed
    // does; it only lowers, never raises. Example: FirstValue 5 under a maximum of 10000 makes the
    // maximum 5 before SecondValue is applied.
    if (udStateValue2->Position() < udStateValue3->Max())
        udStateValue3->SetMax(udStateValue2->Position());
    udStateValue3->SetPosition(c.SecondValue);
    udStateValue4->SetPosition(c.StateValue4);

    chkExamining->setChecked(c.Examining);
    imgAnswerColor->SetColour(c.QuestionAnswerColor);
    imgKeyColor->SetColour(c.QuestionKeyColor);

    udJudgeTime->SetPosition(c.JudgeTime);
    edtVocamoTime->setText(QString::number(udJudgeTime->Position()));
    udVocamoTime->SetPosition(c.MemoriseTime);
    edtTranslateTime->setText(QString::number(udVocamoTime->Position()));

    chkChnTrans->setChecked(c.ShowChnTrans);
    chkSymbol->setChecked(c.ShowSymbol);
    chkPicture->setChecked(c.ShowPicture);
    chkExample->setChecked(c.ShowExample);
    udReadingFontSize->SetPosition(c.ReadingFontSize);
    edtReadingFontSize->setText(QString::number(udReadingFontSize->Position()));
}

void TfrmSetting::SaveToConfig()
{
    TConfig &c = m_config;
    c.ShowCenter = chkShowCenter->isChecked();
    c.ShowToolBar = chkShowMasterToolbar->isChecked();
    c.ShowTipPanel = chkShowTipPanel->isChecked();
    c.UseDeskTop = chkUseDesktop->isChecked();
    c.DeskTopColor = imgDesktopColor->Colour();
    c.BookColor = imgBookColor->Colour();
    // Width and height are parsed from the edits' text by TConfig rather than read from their
    // positions.
    c.FormWidth = TConfig::FormWidthFromText(udWidth->Text());
    c.FormHeight = TConfig::FormHeightFromText(udHeight->Text());

    c.Pronounce = chkPronouce->isChecked();
    c.FirstLineWidth = udFirstLineWidth->Position();
    c.AlwaysShowTrans = chkAlwaysShowTrans->isChecked();
    c.ShowExampleTrans = chkShowExampleTrans->isChecked();

    c.Speed = udSpeed->Position();
    // currentIndex is -1 when nothing is selected; that reads as item 0.
    c.InitialState = TConfig::StateFromItem(std::max(0, cbbVocamoState->currentIndex()));
    c.IsUpperCase = chkIsUpperCase->isChecked();
    c.GeneralFontSize = udGeneralFontSize->Position();

    c.Addition = udStateValue1->Position();
    c.FirstValue = udStateValue2->Position();
    c.SecondValue = udStateValue3->Position();
    c.StateValue4 = udStateValue4->Position();

    c.Examining = chkExamining->isChecked();
    c.QuestionAnswerColor = imgAnswerColor->Colour();
    c.QuestionKeyColor = imgKeyColor->Colour();

    c.JudgeTime = udJudgeTime->Position();
    c.MemoriseTime = udVocamoTime->Position();

    c.ShowChnTrans = chkChnTrans->isChecked();
    c.ShowSymbol = chkSymbol->isChecked();
    c.ShowPicture = chkPicture->isChecked();
    c.ShowExample = chkExample->isChecked();
    c.ReadingFontSize = udReadingFontSize->Position();
}

void TfrmSetting::btnSaveClick()
{
    // The config is updated before SaveSettings runs, and the dialog closes as accepted only after
    // both.
    SaveToConfig();
    SaveSettings();
    accept();
}

void TfrmSetting::sizeChanged()
{
    // Written straight into the config on every change, not only on OK; nothing here restores the
    // old size on Cancel.
    m_config.FormWidth = TConfig::FormWidthFromText(udWidth->Text());
    m_config.FormHeight = TConfig::FormHeightFromText(udHeight->Text());
    if (Preview)
        Preview(0);
}

void TfrmSetting::swatchClick(TColourSwatch *swatch)
{
    quint32 colour = swatch->Colour();
    // A missing picker or a cancelled pick leaves everything as it was and skips the preview.
    if (!PickColour || !PickColour(colour))
        return;
    // A picked value of 1 is not applied to the swatch or config, though the preview still runs.
    // Only the desktop and book colours go into the config at once; the answer and key colours
    // wait for SaveToConfig.
    if (colour != 1) {
        swatch->SetColour(colour);
        if (swatch == imgDesktopColor)
            m_config.DeskTopColor = colour;
        else if (swatch == imgBookColor)
            m_config.BookColor = colour;
    }
    if (Preview)
        Preview(0);
}

void TfrmSetting::stateValue2Changed()
{
    // Keeps state 3 at or below state 2: the ceiling follows state 2, and a state 3 at or above it
    // is pulled down. Example: setting state 2 to 4 while state 3 is 7 gives state 3 a maximum and
    // a position of 4.
    const int familiar = udStateValue2->Position();
    udStateValue3->SetMax(familiar);
    if (udStateValue3->Position() >= familiar)
        udStateValue3->SetPosition(familiar);
}

// --- the book page ----------------------------------------------------------------

QTreeWidget *TfrmSetting::ListOf(int category) const
{
    // Must agree with where RefillBooks puts each category, because DeleteBooks reads the
    // selection from this list.
    return category == 31 ? lv2 : category == 32 ? lv3 : lv1;
}

const TKX5Book *TfrmSetting::BookOf(const QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    const int index = item->data(0, Qt::UserRole).toInt();
    // Rows store their index into m_books; an index outside the vector yields null.
    return index >= 0 && size_t(index) < m_books.size() ? &m_books[size_t(index)] : nullptr;
}

void TfrmSetting::RefillBooks()
{
    // Set while filling, so the itemChanged signals from setCheckState do not reach bookChecked as
    // user edits.
    m_filling = true;
    for (QTreeWidget *list : {lv1, lv2, lv3})
        list->clear();
    // The lists are emptied before m_books is replaced, so every row built below refers to the new
    // vector.
    m_books = ListAccountBooks();
    for (size_t i = 0; i < m_books.size(); ++i) {
        const TKX5Book &book = m_books[i];
        QTreeWidget *list = nullptr;
        // Category 32 goes to lv3, 31 to lv2 and any other to lv1, except a book with BookId 1.
        // That book gets no row but keeps its slot in m_books, so stored indices still match.
        if (book.CategoryId == 32)
            list = lv3;
        else if (book.CategoryId == 31)
            list = lv2;
        else if (book.BookId != 1)
            list = lv1;
        if (!list)
            continue;
        auto *item = new QTreeWidgetItem(list, {QStringLiteral("记忆"), book.BookDesc});
        item->setData(0, Qt::UserRole, int(i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The box shows the parity of BookIndex: even is checked and odd unchecked, e.g. 4 is
        // checked and 5 unchecked.
        item->setCheckState(0, book.BookIndex % 2 == 0 ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

void TfrmSetting::bookChecked(QTreeWidgetItem *item, int column)
{
    // Ignores changes made by RefillBooks and changes to any column but the check box.
    if (m_filling || column != 0)
        return;
    const TKX5Book *shown = BookOf(item);
    if (!shown)
        return;
    // Indexed again because BookOf returns a const pointer and the book's index must change.
    TKX5Book &book = m_books[size_t(item->data(0, Qt::UserRole).toInt())];
    const bool checked = item->checkState(0) == Qt::Checked;
    const bool even = book.BookIndex % 2 == 0;
    // Nothing to do when the parity already matches the box, e.g. an itemChanged caused by
    // something other than the check.
    if (checked == even)
        return;
    // Moves the index one step to flip its parity: unchecking 4 gives 3, checking 5 gives 6.
    // SetBookIndex sends the new index at once, and Cancel does not undo it.
    book.BookIndex += even ? -1 : 1;
    SetBookIndex(book.CategoryId, book.BookId, book.BookIndex);
}

namespace {

// "-1" followed by "," and each book id.
QString BookListText(const std::vector<int> &ids)
{
    // Example: ids 7 and 9 give "-1,7,9"; no ids give "-1".
    QString text = QStringLiteral("-1");
    for (const int id : ids)
        text += QLatin1Char(',') + QString::number(id);
    return text;
}

} // namespace

void TfrmSetting::AddBooks(int category)
{
    // A modal candidate dialog lists the category's books; nothing happens unless it is accepted.
    TfrmCandidate candidate(this);
    candidate.SetBooks(ListCategoryBooks(category));
    if (candidate.exec() != QDialog::Accepted)
        return;
    std::vector<int> ids;
    for (const TKX5Book &book : candidate.SelectedBooks())
        ids.push_back(book.BookId);
    // Accepting with nothing selected sends no request.
    if (ids.empty())
        return;
    AddAccountBook(category, BookListText(ids));
    // Reloads all three lists so they show the account's books after the change.
    RefillBooks();
}

void TfrmSetting::DeleteBooks(int category)
{
    QTreeWidget *list = ListOf(category);
    std::vector<int> ids;
    // Collects the book ids of the selected rows in this category's list, skipping rows that
    // BookOf rejects.
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = list->topLevelItem(row);
        if (item->isSelected())
            if (const TKX5Book *book = BookOf(item))
                ids.push_back(book->BookId);
    }
    // No selection, no Ask callback or a declined confirmation each leave the books untouched; the
    // question is asked only when something is selected.
    if (ids.empty() || !Ask || !Ask(DialogMessages::ConfirmDeleteBooks()))
        return;
    RemoveAccountBook(category, BookListText(ids));
    RefillBooks();
}
