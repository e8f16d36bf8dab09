/*
 * Builds layers from requests. CreateBookMode picks a book's study mode from its track number, and
 * CreateLayer builds the layer named by a request's kind. A request that lacks what its layer
 * needs yields null.
 */
#include "modes/ModeFactory.h"

#include "modes/BookStatisticsStrategy.h"
#include "modes/Dictate2Strategy.h"
#include "modes/DictionarysStrategy.h"
#include "modes/ExampleStrategy.h"
#include "modes/NewTestStrategy.h"
#include "modes/ReverseStrategy.h"
#include "modes/SearchStrategy.h"
#include "modes/SpellDrillStrategy.h"
#include "modes/SubjectStrategy.h"
#include "modes/TextStrategy.h"
#include "modes/WordInfoStrategy.h"
#include "modes/WritingStrategy.h"
#include "store/DataCenter.h"

std::unique_ptr<TQueueStrategy> CreateBookMode(TQueueWorld &world, int track, TUserBook *book)
{
    // Track 1 is reverse, 2 spelling, 3 dictation, and any other value the standard mode.
    switch (track) {
    case 1: return std::make_unique<TReverseStrategy>(world.Foundation, &world, book);
    case 2: return std::make_unique<TSpell2Strategy>(world.Foundation, &world, book);
    case 3: return std::make_unique<TDictate2Strategy>(world.Foundation, &world, book);
    default: return std::make_unique<TStandardStrategy>(world.Foundation, &world, book);
    }
}

std::unique_ptr<TQueueStrategy> CreateLayer(TQueueWorld &world, TLayerRequest request)
{
    TFoundation *foundation = world.Foundation;
    // Search and statistics layers are always built; every other kind returns null without its
    // required input.
    switch (request.Kind) {
    case TLayerKind::Search:
        return std::make_unique<TSearchStrategy>(foundation, &world, request.Relation, request.Query,
                                                 request.WordText, request.StartSearch, request.Book);
    case TLayerKind::Dictionary:
        return request.Word
                   ? std::make_unique<TDictionarysStrategy>(foundation, &world, std::move(request.Word))
                   : nullptr;
    case TLayerKind::WordInfo:
        return request.Word ? std::make_unique<TWordInfoStrategy>(foundation, &world, std::move(request.Word))
                            : nullptr;
    case TLayerKind::SpellDrill:
        return request.Word
                   ? std::make_unique<TSpellDrillStrategy>(foundation, &world, std::move(request.Word))
                   : nullptr;
    case TLayerKind::Statistics: return std::make_unique<TBookStatisticsStrategy>(foundation, &world);
    case TLayerKind::Example:
        return request.Word ? std::make_unique<TExampleStrategy>(foundation, &world, std::move(request.Word))
                            : nullptr;
    case TLayerKind::Reading:
        return request.Articles.empty()
                   ? nullptr
                   : std::make_unique<TTextStrategy>(foundation, &world, std::move(request.Articles));
    case TLayerKind::Exercise:
        // The paper number must be positive.
        return request.Paper > 0 ? std::make_unique<TNewTestStrategy>(foundation, &world, request.Paper)
                                 : nullptr;
    case TLayerKind::Subjective:
        // Both the suite and the question are needed.
        return request.Suite && request.Question
                   ? std::make_unique<TSubjectStrategy>(foundation, &world, request.Suite, request.Question)
                   : nullptr;
    case TLayerKind::Writing:
        // The channel is null when there is no data centre.
        return request.TopicId.isEmpty()
                   ? nullptr
                   : std::make_unique<TWritingStrategy>(foundation, &world,
                                                        DataCenter() ? DataCenter()->Channel.get() : nullptr,
                                                        request.TopicId, request.Score);
    default: return nullptr;
    }
}
