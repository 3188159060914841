#pragma once

// Identifiers shared by the processor, the engines, the presets and the user interface. Parameters are
// always found by these strings; they are stored in saved states and preset files, so they never change.
// (The treble identifier is spelt "trebble" in every saved file.)

namespace ZarvoIds
{
// Parameters, in layout order.
static constexpr const char* input = "input";
static constexpr const char* drive = "drive";
static constexpr const char* master = "master";
static constexpr const char* trebble = "trebble";
static constexpr const char* middle = "middle";
static constexpr const char* bass = "bass";
static constexpr const char* presence = "presence";
static constexpr const char* fx = "fx";
static constexpr const char* output = "output";
static constexpr const char* leftRightInputSwitch = "leftRightInputSwitch";
static constexpr const char* odDrive = "effects_od_drive";
static constexpr const char* odTone = "effects_od_tone";
static constexpr const char* odLevel = "effects_od_level";
static constexpr const char* odOn = "effects_od_on";
static constexpr const char* ngOn = "effects_ng_on";
static constexpr const char* ngThreshold = "effects_ng_threshold";
static constexpr const char* dlyOn = "effects_dly_on";
static constexpr const char* dlyTime = "effects_dly_time";
static constexpr const char* dlyFeedback = "effects_dly_fb";
static constexpr const char* dlyMix = "effects_dly_mix";
static constexpr const char* reverbOn = "effects_reverb_on";
static constexpr const char* reverbTime = "effects_reverb_time";
static constexpr const char* reverbTone = "effects_reverb_tone";
static constexpr const char* reverbMix = "effects_reverb_mix";
static constexpr const char* compressorOn = "effects_compressor_on";
static constexpr const char* compressorCompression = "effects_compressor_compression";
static constexpr const char* chorusOn = "effects_chorus_on";
static constexpr const char* chorusMix = "effects_chorus_mix";
static constexpr const char* chorusDepth = "effects_chorus_depth";
static constexpr const char* chorusRate = "effects_chorus_rate";
static constexpr const char* mic1Angle = "cab_mic_1_angle";
static constexpr const char* mic1Position = "cab_mic_1_position";
static constexpr const char* mic1Distance = "cab_mic_1_distance";
static constexpr const char* mic2Angle = "cab_mic_2_angle";
static constexpr const char* mic2Position = "cab_mic_2_position";
static constexpr const char* mic2Distance = "cab_mic_2_distance";
static constexpr const char* micsCrossfader = "cab_mics_crossfader";
static constexpr const char* cabOn = "cab_on";

// Parameter groups: each group's identifier is also its name.
static constexpr const char* groupChannel = "CH";
static constexpr const char* groupOverdrive = "Overdrive";
static constexpr const char* groupNoiseGate = "Noise Gate";
static constexpr const char* groupDelay = "Delay";
static constexpr const char* groupReverb = "Reverb";
static constexpr const char* groupCompressor = "Compressor";
static constexpr const char* groupChorus = "Chorus";
static constexpr const char* groupCabSim = "Cab Sim";

// Value-tree type of the parameter tree, also the root tag of the saved state.
static constexpr const char* stateType = "ZarvoV2021.1";
} // namespace ZarvoIds

// The key of the built-in enciphered documents comes from the build (the CMake cache setting
// ZARVO_CIPHER_KEY), which also enciphers the documents with it: the two can never drift apart.
#ifndef ZARVO_CIPHER_KEY
 #error "ZARVO_CIPHER_KEY must be defined by the build"
#endif

namespace ZarvoInfo
{
static constexpr const char* productName = "Zarvo - Tarnu";
static constexpr const char* version = "2.0.0";

// Blowfish key of the model descriptions and the cabinet setup: 16 ASCII characters, used as 16 key bytes.
static constexpr const char* cipherKey = ZARVO_CIPHER_KEY;
static_assert (sizeof (ZARVO_CIPHER_KEY) == 17, "the cipher key has 16 characters");
} // namespace ZarvoInfo

// The 24 tube transfer tables of the tube-amplifier model.
#include "model/ZarvoTubeTables.h"
