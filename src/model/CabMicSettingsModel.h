#pragma once

// The two cabinet slots and the built-in cabinets with their microphones.
// The full model (slots, observers, saved form) arrives with the settings model.
class CabMicSettingsModel
{
public:
    CabMicSettingsModel() = default;
};
