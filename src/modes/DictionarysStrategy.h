#pragma once

#include "modes/QueueStrategy.h"
#include "store/Catalogue.h"
#include "store/Word.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QPoint;

// A word's dictionary note (layer 15): the rich-text note cut into screens, one screen a
// page, in the host's text view under the word's title. Links in the note to another word
// open a further dictionary layer for it; a web link opens in the browser.
//
// Commands, before those of the page base:
//   Space, KeyU show or hide the title translation, KeyF hide it, KeyS show it,
//   KeyV flip the user's dictionary-translation flag.
class TDictionarysStrategy : public TQueueStrategy
{
public:
    static constexpr int DictionaryLayerId = 15;

    TDictionarysStrategy(TFoundation *foundation, TQueueWorld *world, std::unique_ptr<TWord> word);
    ~TDictionarysStrategy() override;

    TLayerKind Kind() const override { return TLayerKind::Dictionary; }
    void Attach() override;
    void Execute(int command) override;
    void Detach() override;
    void Load() override;
    void Arrange() override;

    TWord *CurrentWord() override { return Word.get(); }
    TWord *LinkedWord() override { return LinkWord.get(); }
    bool PageHasContent(int page, int subPage) override;
    void LoadPage(int page) override;
    void PaintPage(int page, int subPage) override;
    int PageCount() override;
    int SubPageCount() override { return 1; }

    // The deciphered note of the word (an RTF document); empty without one.
    virtual QByteArray NoteStream();
    virtual void NoteLoaded() {}

    // Shows or hides the heading's translation (and "V" in "显示状态").
    void ShowTitleTranslation(bool show);
    void ToggleDictionaryTranslation();
    // A press on the text view: 0 left, 1 right, at a point of its viewport.
    void WordClick(int button, const QPoint &point);
    // A press on a link of the text view.
    void LinkClick(const QString &target);

    std::unique_ptr<TWord> Word;
    TTexts Screens;
    bool Loaded = false;
    std::unique_ptr<TWord> LinkWord;
    TText *CurrentText = nullptr;
    // Opens a web address; the default hands it to the desktop. Tests replace it.
    std::function<void(const QUrl &)> OpenUrl;

private:
    void connectView();
    void disconnectView();
    bool titleTranslationShown() const;

    std::unique_ptr<QObject> m_viewContext; // receives the text view's events
};
