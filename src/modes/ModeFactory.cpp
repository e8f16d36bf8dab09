#include "modes/ModeFactory.h"

#include "modes/Dictate2Strategy.h"
#include "modes/ReverseStrategy.h"
#include "modes/SpellDrillStrategy.h"

std::unique_ptr<TQueueStrategy> CreateBookMode(TQueueWorld &world, int track, TUserBook *book)
{
    switch (track) {
    case 1: return std::make_unique<TReverseStrategy>(world.Foundation, &world, book);
    case 2: return std::make_unique<TSpell2Strategy>(world.Foundation, &world, book);
    case 3: return std::make_unique<TDictate2Strategy>(world.Foundation, &world, book);
    default: return std::make_unique<TStandardStrategy>(world.Foundation, &world, book);
    }
}

std::unique_ptr<TQueueStrategy> CreateLayer(TQueueWorld &world, TLayerRequest request)
{
    switch (request.Kind) {
    case TLayerKind::SpellDrill:
        return std::make_unique<TSpellDrillStrategy>(world.Foundation, &world, std::move(request.Word));
    default:
        // The lookup, search, statistics, reading, writing and exercise layers come with
        // their own subsystems.
        return nullptr;
    }
}
