#pragma once

#include "controls/MarovekUtils.h"
#include "modes/QueueStrategy.h"

#include <memory>

// The host's open layers, bottom first, and the order in which a layer comes and goes: on
// push the old top is detached, then the new layer loads, arranges and activates; on pop
// the top is detached, freed, and the layer below arranges and activates. A layer is
// always detached before it is freed, so no destructor has to call a virtual operation.
class TLayerStack
{
public:
    TLayerStack() = default;
    ~TLayerStack();
    TLayerStack(const TLayerStack &) = delete;
    TLayerStack &operator=(const TLayerStack &) = delete;

    // A null layer is ignored.
    void Push(std::unique_ptr<TQueueStrategy> layer);
    // Nothing with fewer than two layers or when the top refuses to close.
    void PopLayer();
    // Frees every layer, top first.
    void FreeLayers();

    TQueueStrategy *Top() const { return m_layers.Peek(); }
    int Count() const { return m_layers.Count(); }
    // From the bottom (0); none outside.
    TQueueStrategy *At(int index) const { return m_layers.Item(index); }

private:
    void freeTop();

    TMarovekStack<TQueueStrategy> m_layers;
};
