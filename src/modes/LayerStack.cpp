/*
 * Keeps the layer stack so that each layer is detached before it is freed and the new top is
 * always arranged and activated.
 */
#include "modes/LayerStack.h"

#include "store/Word.h"

TLayerStack::~TLayerStack()
{
    FreeLayers();
}

void TLayerStack::freeTop()
{
    std::unique_ptr<TQueueStrategy> top = m_layers.Pop();
    // Lower layers were already detached when they were covered, so only a layer that is still
    // attached is detached.
    if (top && top->Attached())
        top->Detach();
}

void TLayerStack::FreeLayers()
{
    while (Count() > 0)
        freeTop();
}

void TLayerStack::Push(std::unique_ptr<TQueueStrategy> layer)
{
    if (!layer)
        return;
    if (TQueueStrategy *top = Top())
        top->Detach();
    TQueueStrategy *added = layer.get();
    m_layers.Push(std::move(layer));
    added->Load();
    added->Arrange();
    added->Activate();
}

void TLayerStack::PopLayer()
{
    // The top's CanClose can refuse the pop.
    if (Count() < 2 || !Top()->CanClose())
        return;
    freeTop();
    Top()->Arrange();
    Top()->Activate();
}
