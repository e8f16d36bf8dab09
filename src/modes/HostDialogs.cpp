// The host's dialogs of the main tool bar: settings (tag 12), the interface designer
// (tag 16) and the tip manager (tag 11).

#include "modes/QueueWorld.h"

#include "controls/Symbols.h"
#include "dialogs/DesignInterfacefrm.h"
#include "dialogs/ManageTipsfrm.h"
#include "dialogs/Settingfrm.h"
#include "store/Channels.h"
#include "store/DataCenter.h"
#include "sync/Operations.h"

#include <vector>

namespace {

const QString &MainWindowName()
{
    // Built once on first call and shared afterwards.
    static const QString name = QStringLiteral("主界面");
    return name;
}

} // namespace

// Lets the settings dialog edit the live config so that colour previews apply at once.
void TQueueWorld::Settings()
{
    TDataCenter *centre = DataCenter();
    if (!centre)
        return;
    TConfig &config = centre->Config;
    // Only these four values are put back when the dialog is cancelled.
    const quint32 desktopColour = config.DeskTopColor;
    const quint32 bookColour = config.BookColor;
    const int width = config.FormWidth;
    const int height = config.FormHeight;

    TfrmSetting dialog(config, HostWindow());
    dialog.Preview = [this](int) {
        if (Callbacks.ApplyColours)
            Callbacks.ApplyColours();
    };
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    if (!confirmed) {
        config.DeskTopColor = desktopColour;
        config.BookColor = bookColour;
        config.FormWidth = width;
        config.FormHeight = height;
    } else if (Callbacks.ApplySettings) {
        Callbacks.ApplySettings();
    }
    // Colours are applied again on either outcome, so a cancelled preview reverts to the restored
    // colours.
    if (Callbacks.ApplyColours)
        Callbacks.ApplyColours();
    // The top layer arranges and activates again, so it picks up any new size or fonts.
    if (TQueueStrategy *top = TopLayer()) {
        top->Arrange();
        top->Activate();
    }
}

quint32 TQueueWorld::DesignPromptColour() const
{
    // Picks whichever of two fixed colours differs from the host background, so prompt labels
    // stand out while they are edited.
    return Foundation && Foundation->BackgroundColor() == 0xF0CAA6 ? 0xC0DCC0 : 0xF0CAA6;
}

void TQueueWorld::DesignInterface()
{
    TQueueStrategy *top = TopLayer();
    TDataCenter *centre = DataCenter();
    if (!top || !centre)
        return;
    TfrmDesignInterface dialog(HostWindow());
    dialog.Preview = [this] { Repaint(); };
    // The layout's window size is what the layer is arranged to while the designer is open.
    dialog.Rearrange = [this, centre] {
        if (const TInterfaceObject *window = m_status->Element(MainWindowName())) {
            centre->Config.FormWidth = window->Width;
            centre->Config.FormHeight = window->Height;
        }
        if (TQueueStrategy *layer = TopLayer())
            layer->Arrange();
    };
    // The size and the window geometry are saved now so that a cancel can restore them.
    const int width = centre->Config.FormWidth;
    const int height = centre->Config.FormHeight;
    const QRect windowPlace = HostWindow() ? HostWindow()->geometry() : QRect();

    std::vector<TCustomSymbol *> prompts;
    for (const auto &[name, element] : LayoutElements()) {
        // Word list elements are not offered to the designer, and names are cut to 20 characters.
        if (name.contains(QStringLiteral("单词列表")))
            continue;
        dialog.AddElement(name.left(20), element.get());
        if (!name.contains(QStringLiteral("提示")))
            continue;
        // Each prompt label becomes opaque and coloured while the designer is open, and
        // transparent again once it closes.
        if (auto *label = qobject_cast<TCustomSymbol *>(Control(name))) {
            label->SetTransparent(false);
            label->SetColor(DesignPromptColour());
            prompts.push_back(label);
        }
    }

    const bool confirmed = dialog.exec() == QDialog::Accepted;
    for (TCustomSymbol *label : prompts)
        label->SetTransparent(true);
    if (confirmed) {
        // On confirm, the layout is saved for the signed-in user, and the window is centred and
        // the settings saved only when the size changed.
        if (TUser *user = centre->CurrentUser)
            user->SaveLayout(LayoutElements());
        if (dialog.SizeChanged) {
            CentreWindow();
            SaveSettings();
        }
    } else {
        // On cancel, the size and geometry are put back, and the layout is reloaded and applied.
        centre->Config.FormWidth = width;
        centre->Config.FormHeight = height;
        if (HostWindow() && HostWindow()->geometry() != windowPlace) {
            HostWindow()->setGeometry(windowPlace);
            ReshapeWindow();
        }
        LoadLayoutElements();
        m_status->ApplyLayout();
        // The reloaded layout's prompt labels are set transparent again.
        for (const auto &[name, element] : LayoutElements()) {
            if (name.contains(QStringLiteral("提示")))
                if (auto *label = qobject_cast<TCustomSymbol *>(Control(name)))
                    label->SetTransparent(true);
        }
    }
    if (TQueueStrategy *layer = TopLayer()) {
        layer->Arrange();
        layer->Activate();
    }
    // Only a confirmed design updates the toolbar colour.
    if (confirmed && Callbacks.ApplyToolbarColour)
        Callbacks.ApplyToolbarColour();
}

void TQueueWorld::ManageTips()
{
    TDataCenter *centre = DataCenter();
    // Needs a signed-in user, whose tips the dialog manages.
    if (!centre || !centre->CurrentUser)
        return;
    TfrmManageTips dialog(centre->Channel.get(), centre->CurrentUser->UserId,
                          Foundation ? Foundation->BackgroundColor() : 0xFFFFFF, HostWindow());
    dialog.exec();
    if (!dialog.Changed)
        return;
    // Only after a change: the user's layer tips are cleared and the top layer is reactivated.
    centre->CurrentUser->ClearLayerTips();
    if (TQueueStrategy *top = TopLayer())
        top->Activate();
}
