#include "support/ProcessorFixture.h"

#include <thread>

namespace
{
using namespace zarvo::test;

// Every parameter's mapping is only ever one of two pairs; a reader that sees anything else has seen an entry
// half changed.
int firstPairController (int row) { return 10 + row; }
int secondPairController (int row) { return 60 + row; }
} // namespace

// The message thread edits the mappings as fast as it can while an audio thread processes blocks full of
// controller messages. Worth running under ThreadSanitizer too:
//   ZARVO_SANITIZE=thread BUILD_DIR=build-tsan tools/build.sh build
//   build-tsan/tests/ZarvoTests --gtest_filter='*MappingEditsRace*'
TEST_F (ProcessorFixture, CrossThreadMappingEditsRaceAudioBlocksSafely)
{
    prepare (48000.0, 64);

    std::vector<juce::RangedAudioParameter*> parameters;
    for (const auto& row : processor->midiState.midiParamViewData)
        parameters.push_back (row->parameter);
    const int rows = (int) parameters.size();
    ASSERT_EQ (rows, 36);

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> torn { 0 };
    std::atomic<int> maxSeen { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.ensureSize (2048);
        int round = 0;
        while (! done.load())
        {
            buffer.clear();
            midi.clear();
            for (int i = 0; i < 8; ++i)
            {
                const int row = (round * 8 + i) % rows;
                const bool second = (round + i) % 2 == 1;
                midi.addEvent (juce::MidiMessage::controllerEvent (second ? 2 : 1,
                                                                   second ? secondPairController (row) : firstPairController (row),
                                                                   (round * 7 + i) % 128),
                               i * 8);
            }
            processor->processBlock (buffer, midi);

            // Read the list the way the audio thread does and check every entry.
            {
                const MidiMappingList::AudioReadScope mappings (processor->midiState.midiMappings);
                int count = 0;
                for (const auto& mapping : mappings)
                {
                    ++count;
                    const auto found = std::find (parameters.begin(), parameters.end(), mapping.parameter);
                    const int row = (int) (found - parameters.begin());
                    const bool first = mapping.ccNr == firstPairController (row) && mapping.chNr == 1;
                    const bool second = mapping.ccNr == secondPairController (row) && mapping.chNr == 2;
                    if (found == parameters.end() || ! (first || second))
                        ++torn;
                }
                maxSeen = std::max (maxSeen.load(), count);
            }
            ++blocks;
            ++round;
        }
    });

    // At least this many edits, and on until the audio thread has run this many blocks alongside them.
    const int minEdits = 4000;
    const int minBlocks = 500;
    for (int i = 0; i < minEdits || blocks.load() < minBlocks; ++i)
    {
        const int row = (i * 7) % rows;
        const bool second = (i / rows) % 2 == 1;
        processor->midiState.midiMappings.changeOrAdd (parameters[(size_t) row],
                                                       second ? secondPairController (row) : firstPairController (row),
                                                       second ? 2 : 1);
        // Replaced lists are freed as the message thread goes; only the one the audio thread reads can wait.
        EXPECT_LE (processor->midiState.midiMappings.getNumRetired(), 1);
        if (i % 200 == 0)
            pumpMessages (1);
    }

    // Let the audio thread run a little on the final list.
    const int blocksAtEnd = blocks.load();
    while (blocks.load() < blocksAtEnd + 20)
        std::this_thread::yield();
    done = true;
    audio.join();

    RecordProperty ("blocks", blocks.load());
    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (maxSeen.load(), rows);
    EXPECT_GT (blocks.load(), minBlocks);
    EXPECT_EQ (processor->midiState.midiMappings.size(), rows);

    processor->midiState.midiMappings.reclaimRetired();
    EXPECT_EQ (processor->midiState.midiMappings.getNumRetired(), 0);
}
