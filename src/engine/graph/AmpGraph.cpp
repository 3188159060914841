// The amplifier graph of the engine chain: building it at every preparation, handing the current model to
// its nodes, and running it.
//
// The framework graph keeps the nine nodes and their connections, but the chain prepares and runs the
// nodes itself, in their fixed order. The framework rebuilds a graph's render sequence synchronously only
// on the message thread and outputs silence until that sequence matches its prepared settings; a host
// that prepares on another thread would get silence (or, in an offline render with a busy message thread,
// nothing at all) and the framework would prepare the nodes again on the message thread while audio runs.
// The graph is therefore never prepared (so the framework never prepares or releases a node behind the
// chain's back), and the nodes are ready when preparation returns, on whichever thread it ran.
#include "engine/EngineChain.h"

#include "engine/ProcessorInterfaces.h"
#include "engine/amp/AmpProcessor.h"
#include "engine/graph/EQWithIR.h"
#include "engine/graph/GainProcessor.h"
#include "engine/graph/IRSettingProcessor.h"
#include "engine/graph/ZarvoMonoAudioGraph.h"

namespace
{
// With the graph unprepared a rebuild neither prepares nor releases any node; deferring it keeps the
// builder from doing that work eleven times over.
constexpr auto noRebuild = juce::AudioProcessorGraph::UpdateKind::async;
}

ConvolutionLoader& EngineChain::getAmpConvolutionQueue()
{
    if (auto* owner = dynamic_cast<ConvolutionQueueInterface*> (&parameters->processor))
        return owner->getConvolutionQueue();

    // The owning processor always offers its queue; a chain hosted elsewhere gets one of its own.
    jassertfalse;
    if (fallbackQueue == nullptr)
        fallbackQueue = std::make_unique<ConvolutionLoader>();
    return *fallbackQueue;
}

void EngineChain::buildAmpGraph (int blockSize)
{
    using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;

    const auto* current = ampModelList->current();
    const std::shared_ptr<SoundSettings> model = current != nullptr ? *current : nullptr;

    graph->clear (noRebuild);
    for (int i = nodes.size(); --i >= 0;)
        nodes.remove (i);
    nodes.clear();
    nodes.ensureStorageAllocated (9);

    inputNode = graph->addNode (std::make_unique<IOProcessor> (IOProcessor::audioInputNode), {}, noRebuild);

    {
        auto gain = std::make_unique<GainProcessor> (model);
        gain->driveParameter = driveValue;
        nodes.add (graph->addNode (std::move (gain), {}, noRebuild));
    }

    {
        auto amp = std::make_unique<AmpProcessor> (model);
        amp->masterParameter = masterValue;
        amp->driveParameter = driveValue;
        nodes.add (graph->addNode (std::move (amp), {}, noRebuild));
    }

    std::atomic<float>* const bandValues[] = { bassValue, middleValue, trebbleValue, presenceValue };
    for (int band = 0; band < 4; ++band)
    {
        auto eq = std::make_unique<EQWithIR> (model, getAmpConvolutionQueue(), band);
        auto* eqNode = eq.get();
        eqNode->lowIr.convolution.convolution.reportTailTo (&ampResponseTails[(size_t) (2 * band)]);
        eqNode->highIr.convolution.convolution.reportTailTo (&ampResponseTails[(size_t) (2 * band + 1)]);
        auto node = graph->addNode (std::move (eq), {}, noRebuild);

        if (bandValues[band] == nullptr)
            juce::Logger::writeToLog ("WARNING: no eq parameter found / set for i" + juce::String (band));
        else
            eqNode->bandParameter = bandValues[band];

        nodes.add (node);
    }

    for (size_t slotIndex = 0; slotIndex < irSlots.size(); ++slotIndex)
    {
        const auto& slot = irSlots[slotIndex];
        std::shared_ptr<IRSettings> found;
        if (model != nullptr)
            for (const auto& entry : model->internalAmpSettings.irSettings)
                if (entry != nullptr && entry->name == slot.slotName)
                {
                    found = entry;
                    break;
                }

        auto& queue = getAmpConvolutionQueue();
        std::unique_ptr<IRSettingProcessor> irNode;

        if (found != nullptr && found->type == IRSettings::blend)
        {
            auto blend = std::make_unique<DryWetIRSettingProcesssor> (model, slot.slotName, queue);
            blend->blendParameter = audioParameterValue (parameters, slot.blendParameterId);
            if (blend->blendParameter == nullptr)
                juce::Logger::writeToLog ("WARNING: Blend Param null");
            irNode = std::move (blend);
        }
        else
        {
            irNode = std::make_unique<IRSettingProcessor> (model, slot.slotName, queue);
        }

        auto* ir = irNode.get();
        ir->convolution.convolution.reportTailTo (&ampResponseTails[8 + slotIndex]);
        auto node = graph->addNode (std::move (irNode), {}, noRebuild);
        ir->irSelectorParameter = audioParameterValue (parameters, slot.selectorParameterId);
        if (auto* bypass = audioParameterValue (parameters, slot.bypassParameterId))
            ir->bypassParameter = bypass;
        nodes.add (node);
    }

    outputNode = graph->addNode (std::make_unique<IOProcessor> (IOProcessor::audioOutputNode), {}, noRebuild);

    for (auto* node : nodes)
    {
        node->getProcessor()->setPlayConfigDetails (1, 1, internalRate, blockSize);
        if (auto* zarvoNode = dynamic_cast<ZarvoAudioProcessorBase*> (node->getProcessor()))
            zarvoNode->heldFlag = &changesHeld;
    }

    for (const auto& connection : graph->getConnections())
        graph->removeConnection (connection, noRebuild);

    const auto connect = [this] (juce::AudioProcessorGraph::Node* from, juce::AudioProcessorGraph::Node* to)
    {
        graph->addConnection ({ { from->nodeID, 0 }, { to->nodeID, 0 } }, noRebuild);
    };
    connect (inputNode.get(), nodes[0].get());
    for (int i = 0; i + 1 < nodes.size(); ++i)
        connect (nodes[i].get(), nodes[i + 1].get());
    connect (nodes[nodes.size() - 1].get(), outputNode.get());

    for (auto* node : graph->getNodes())
        node->getProcessor()->enableAllBuses();
}

void EngineChain::prepareAmpGraph()
{
    graph->setPlayConfigDetails (1, 1, internalRate, stageBlockSize);
    buildAmpGraph (stageBlockSize);

    // The model first, then the preparation: the impulse-response nodes load the model's responses while
    // they prepare, so the first block already plays them (not the framework's placeholder response), and
    // two processors prepared alike play alike. Every node is prepared before the first block, whether or
    // not it has a model.
    const auto* current = ampModelList->current();
    setAmpGraphSoundSettings (current != nullptr ? *current : nullptr);

    for (auto* node : nodes)
    {
        auto* processor = node->getProcessor();
        processor->setRateAndBufferSizeDetails (internalRate, stageBlockSize);
        processor->prepareToPlay (internalRate, stageBlockSize);
    }
}

void EngineChain::setAmpGraphSoundSettings (const std::shared_ptr<SoundSettings>& model)
{
    for (auto* node : nodes)
        if (auto* zarvoNode = dynamic_cast<ZarvoAudioProcessorBase*> (node->getProcessor()))
            zarvoNode->setSoundSettings (model);
}

void EngineChain::processAmpGraph (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    StageLap lap (nullptr);
    processAmpGraph (buffer, midi, lap);
}

void EngineChain::processAmpGraph (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, StageLap& lap)
{
    for (int n = 0; n < nodes.size(); ++n)
    {
        nodes.getObjectPointerUnchecked (n)->getProcessor()->processBlock (buffer, midi);
        lap (StageClock::gainNode + std::min (n, StageClock::graphNodes - 1));
    }
}

void EngineChain::requestAmpMute()
{
    for (auto* node : nodes)
        if (auto* amp = dynamic_cast<AmpProcessor*> (node->getProcessor()))
            MuteSequence::request (amp->muteState);
}

double EngineChain::getAmpGraphLatency() const noexcept
{
    double latency = 0.0;
    for (auto* node : nodes)
        if (auto* amp = dynamic_cast<AmpProcessor*> (node->getProcessor()))
            latency += amp->getOversamplingLatency();
    return latency;
}
