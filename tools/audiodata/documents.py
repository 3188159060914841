"""The plain XML of the cabinet setup and of the four amplifier-model descriptions, with their factory
presets. The build enciphers these documents; everything they name ("memory:" responses and pictures, knob
filmstrip prefixes) is embedded under the same file name."""

from designs import AMPS, CABINETS, EQ_BANDS, MICROPHONES, POSITIONS, cab_file_name, eq_file_name

# ---------------------------------------------------------------------------------------------------------
# The parameters in layout order with their defaults: every preset state lists all of them.

PARAMETERS = [
    ("input", 0.5), ("drive", 0.5), ("master", 0.5), ("trebble", 0.5), ("middle", 0.5), ("bass", 0.5),
    ("presence", 0.5), ("fx", 1), ("output", 0.5), ("leftRightInputSwitch", 0),
    ("effects_od_drive", 0.5), ("effects_od_tone", 0.5), ("effects_od_level", 0.5), ("effects_od_on", 0),
    ("effects_ng_on", 0), ("effects_ng_threshold", 0.5),
    ("effects_dly_on", 0), ("effects_dly_time", 0.5), ("effects_dly_fb", 0.5), ("effects_dly_mix", 0.5),
    ("effects_reverb_on", 0), ("effects_reverb_time", 0.5), ("effects_reverb_tone", 0.5),
    ("effects_reverb_mix", 0.5),
    ("effects_compressor_on", 0), ("effects_compressor_compression", 0.5),
    ("effects_chorus_on", 0), ("effects_chorus_mix", 0.5), ("effects_chorus_depth", 0.5),
    ("effects_chorus_rate", 0.5),
    ("cab_mic_1_angle", 0.5), ("cab_mic_1_position", 0.5), ("cab_mic_1_distance", 0.5),
    ("cab_mic_2_angle", 0.5), ("cab_mic_2_position", 0.5), ("cab_mic_2_distance", 0.5),
    ("cab_mics_crossfader", 0.5), ("cab_on", 1),
]
PARAMETER_IDS = [p for p, _ in PARAMETERS]
BOOL_IDS = {"fx", "leftRightInputSwitch", "effects_od_on", "effects_ng_on", "effects_dly_on", "effects_reverb_on",
            "effects_compressor_on", "effects_chorus_on", "cab_on"}
STATE_TYPE = "ZarvoV2021.1"

CAB = {c["name"]: i for i, c in enumerate(CABINETS)}
MIC = {m["name"]: i for i, m in enumerate(MICROPHONES)}

# Short names for the preset tables below.
OPEN112, CLOSED212, CLOSED412 = "1x12 Open Back", "2x12 Closed Back", "4x12 Closed Back"
DYN, RIB, HYP, LDD = "Dynamic Cardioid", "Ribbon Figure-8", "Ribbon Hypercardioid", "Dynamic Large Diaphragm"


def _amp(drive, master, bass, middle, trebble, presence):
    return dict(drive=drive, master=master, bass=bass, middle=middle, trebble=trebble, presence=presence)


def _mics(cab1, mic1, pos1, dist1, ang1, cab2, mic2, pos2, dist2, ang2, fade):
    """Both microphone slots: cabinet, microphone, position (1 = dust cap centre, 0 = cone edge), distance,
    angle, and the cross-fade between them (0 = microphone 1 only)."""
    return dict(cabs=((cab1, mic1), (cab2, mic2)),
                values=dict(cab_mic_1_position=pos1, cab_mic_1_distance=dist1, cab_mic_1_angle=ang1,
                            cab_mic_2_position=pos2, cab_mic_2_distance=dist2, cab_mic_2_angle=ang2,
                            cab_mics_crossfader=fade))


def od(drive, tone, level):
    return dict(effects_od_on=1, effects_od_drive=drive, effects_od_tone=tone, effects_od_level=level)


def gate(threshold):
    return dict(effects_ng_on=1, effects_ng_threshold=threshold)


def delay(time, feedback, mix):
    return dict(effects_dly_on=1, effects_dly_time=time, effects_dly_fb=feedback, effects_dly_mix=mix)


def reverb(time, tone, mix):
    return dict(effects_reverb_on=1, effects_reverb_time=time, effects_reverb_tone=tone, effects_reverb_mix=mix)


def compressor(amount):
    return dict(effects_compressor_on=1, effects_compressor_compression=amount)


def chorus(mix, depth, rate):
    return dict(effects_chorus_on=1, effects_chorus_mix=mix, effects_chorus_depth=depth, effects_chorus_rate=rate)


def preset(name, amp, mics, *effects):
    values = dict(amp)
    values.update(mics["values"])
    for e in effects:
        values.update(e)
    return dict(name=name, values=values, cabs=mics["cabs"])


# ---------------------------------------------------------------------------------------------------------
# The four amplifiers. Tube stages follow the tube-table families: tables 0..11 are small-signal triodes
# (inputs -5..5), 12..23 power tubes (-42..42); in each pair the even table is the brighter one (higher
# input low-pass). `lowPassFbk` is the corner below which the cathode resistor's feedback acts (the
# bypass capacitor shorts it above): a low corner gives full bass gain, a high one a tight, lean stage,
# 0 a fully bypassed cathode. The bias follows from vPlus against rk/rp (see the tube model).
#
# Master multipliers: the master gain is master x a multiplier interpolated over the drive knob; they
# fall as the drive rises so the power stage sees a similar level across the drive sweep.
#
# Levels: the output range (the second of `ranges`) places a model's presets as a group, and each preset's
# master places it at the common loudness of all factory presets (see README.md, Voicing). A preset cannot
# set the output knob: loading a preset keeps the user's output.


def tube(tube_type, v_plus=250.0, rk=2700.0, vk0=2.5, rp=100000.0, low_pass_fbk=0.0):
    return dict(vPlus=v_plus, rk=rk, vk0=vk0, rp=rp, lowPassFbk=low_pass_fbk, tubeType=tube_type)


POWER = dict(vPlus=468.0, rk=1.0, vk0=0.0, rp=3400.0, lowPassFbk=338.0)

MODELS = [
    dict(file="Zarvo-Tarnu-6120-Vemlo.xml", amp="6120", name="6120 Clean",
         knobs="_6171_knob_00", picture="memory:6120.png",
         ranges=[(-24.0, 24.0), (-3.0, 17.0), (-20.0, 10.0)],
         input_type=1, korrin_drive=0.78, korrin_presence=0.5,
         preamp=[tube(6, low_pass_fbk=20000.0), tube(1, low_pass_fbk=20000.0)],
         power=dict(POWER, tubeType=14),
         masters=(3.0992, 1.3849, 0.62, 0.2815, 0.1385),
         slots=[("ampIr", "always", "Amp6120Out"), ("masterIr", "blend", "MastBloomO")],
         presets=[
             preset("Clean Sparkle", _amp(0.3, 0.69, 0.45, 0.5, 0.62, 0.55),
                    _mics(OPEN112, DYN, 0.7, 0.1, 0.1, OPEN112, RIB, 0.4, 0.3, 0.0, 0.35),
                    reverb(0.45, 0.6, 0.25)),
             preset("Warm Neck Pickup", _amp(0.22, 0.38, 0.6, 0.55, 0.38, 0.35),
                    _mics(CLOSED212, RIB, 0.45, 0.2, 0.0, CLOSED212, LDD, 0.5, 0.1, 0.1, 0.3),
                    reverb(0.35, 0.4, 0.18)),
             preset("Country Snap", _amp(0.28, 0.81, 0.4, 0.45, 0.64, 0.55),
                    _mics(OPEN112, DYN, 0.85, 0.05, 0.05, OPEN112, HYP, 0.6, 0.2, 0.0, 0.25),
                    compressor(0.1), delay(0.12, 0.1, 0.25), reverb(0.3, 0.5, 0.4)),
             preset("Edge of Breakup", _amp(0.62, 0.4, 0.5, 0.55, 0.55, 0.5),
                    _mics(CLOSED212, DYN, 0.6, 0.1, 0.1, CLOSED212, HYP, 0.5, 0.2, 0.0, 0.35),
                    reverb(0.4, 0.5, 0.2)),
             preset("Chorus Wash", _amp(0.3, 0.64, 0.5, 0.5, 0.58, 0.5),
                    _mics(OPEN112, DYN, 0.6, 0.2, 0.1, CLOSED212, RIB, 0.4, 0.4, 0.0, 0.5),
                    chorus(0.55, 0.45, 0.3), delay(0.38, 0.35, 0.25), reverb(0.6, 0.55, 0.3)),
             preset("Pushed Blues Lead", _amp(0.8, 0.32, 0.5, 0.62, 0.55, 0.5),
                    _mics(CLOSED212, DYN, 0.55, 0.1, 0.15, CLOSED212, RIB, 0.45, 0.2, 0.0, 0.3),
                    od(0.4, 0.55, 0.3), delay(0.42, 0.3, 0.2), reverb(0.4, 0.5, 0.18)),
             preset("Pedal Drive", _amp(0.55, 0.32, 0.5, 0.6, 0.55, 0.5),
                    _mics(CLOSED412, DYN, 0.6, 0.05, 0.1, CLOSED412, LDD, 0.5, 0.1, 0.0, 0.4),
                    od(0.8, 0.5, 0.3), gate(0.3)),
         ]),
    dict(file="Zarvo-Tarnu-6262-Vemlo-20.xml", amp="6262", name="6262 Crunch",
         knobs="_6171_knob_00", picture="memory:6262.png",
         ranges=[(-24.0, 24.0), (-4.5, 15.5), (-14.0, 18.0)],
         input_type=2, korrin_drive=0.7, korrin_presence=0.5,
         preamp=[tube(0, low_pass_fbk=20000.0), tube(2, low_pass_fbk=8.0)],
         power=dict(POWER, tubeType=18),
         masters=(1.0598, 0.4475, 0.19, 0.1059, 0.0747),
         slots=[("ampIr", "always", "Amp6262Out"), ("gainIr", "blend", "GainPush62"),
                ("masterIr", "blend", "MastBloomO")],
         presets=[
             preset("Classic Crunch", _amp(0.6, 0.53, 0.55, 0.65, 0.6, 0.55),
                    _mics(CLOSED412, DYN, 0.55, 0.1, 0.1, CLOSED412, RIB, 0.4, 0.2, 0.0, 0.3)),
             preset("Clean Headroom", _amp(0.4, 0.69, 0.5, 0.5, 0.52, 0.45),
                    _mics(CLOSED212, LDD, 0.55, 0.15, 0.1, CLOSED212, RIB, 0.45, 0.3, 0.0, 0.3),
                    reverb(0.4, 0.55, 0.35)),
             preset("Rock Rhythm", _amp(0.72, 0.67, 0.6, 0.6, 0.62, 0.55),
                    _mics(CLOSED412, DYN, 0.6, 0.05, 0.1, CLOSED412, LDD, 0.5, 0.1, 0.0, 0.5),
                    gate(0.25)),
             preset("Boosted Lead", _amp(0.85, 0.37, 0.5, 0.7, 0.58, 0.55),
                    _mics(CLOSED412, DYN, 0.55, 0.1, 0.15, CLOSED412, HYP, 0.5, 0.2, 0.0, 0.35),
                    od(0.2, 0.6, 0.8), gate(0.25), delay(0.45, 0.3, 0.2), reverb(0.4, 0.5, 0.15)),
             preset("Hot Rodded", _amp(1.0, 0.44, 0.55, 0.6, 0.6, 0.6),
                    _mics(CLOSED412, HYP, 0.55, 0.1, 0.1, CLOSED412, DYN, 0.6, 0.05, 0.1, 0.5),
                    od(0.35, 0.55, 0.7), gate(0.4)),
             preset("Bluesy Edge", _amp(0.45, 0.59, 0.5, 0.6, 0.55, 0.5),
                    _mics(CLOSED212, DYN, 0.5, 0.15, 0.1, OPEN112, RIB, 0.4, 0.3, 0.0, 0.4),
                    reverb(0.45, 0.5, 0.22)),
         ]),
    dict(file="Zarvo-Tarnu-Korvan-Vemlo-20.xml", amp="Korv", name="Korvan High Gain",
         knobs="krvn_knob_00", picture="memory:korvan.png",
         ranges=[(-24.0, 24.0), (-8.0, 12.0), (-24.0, 12.0)],
         input_type=3, korrin_drive=0.6, korrin_presence=0.5,
         preamp=[tube(4, low_pass_fbk=400.0), tube(8, low_pass_fbk=600.0), tube(9, 280.0, low_pass_fbk=20000.0)],
         power=dict(POWER, tubeType=22),
         masters=(0.1965, 0.0909, 0.063, 0.0626, 0.0614),
         slots=[("ampIr", "always", "AmpKorvOut"), ("gainIr", "blend", "GainTightK"),
                ("masterIr", "blend", "MastBloomT")],
         presets=[
             preset("Modern Rhythm", _amp(0.7, 0.63, 0.6, 0.45, 0.6, 0.6),
                    _mics(CLOSED412, DYN, 0.55, 0.05, 0.1, CLOSED412, RIB, 0.4, 0.15, 0.0, 0.35),
                    gate(0.4)),
             preset("Crunch Channel", _amp(0.35, 0.52, 0.55, 0.6, 0.58, 0.55),
                    _mics(CLOSED212, DYN, 0.55, 0.1, 0.1, CLOSED212, LDD, 0.5, 0.1, 0.0, 0.4)),
             preset("Singing Lead", _amp(0.85, 0.59, 0.5, 0.65, 0.55, 0.55),
                    _mics(CLOSED412, LDD, 0.55, 0.1, 0.1, CLOSED412, RIB, 0.45, 0.2, 0.0, 0.35),
                    gate(0.3), delay(0.45, 0.35, 0.22), reverb(0.45, 0.45, 0.2)),
             preset("Saturated Solo", _amp(1.0, 0.42, 0.5, 0.6, 0.55, 0.5),
                    _mics(CLOSED412, DYN, 0.5, 0.1, 0.15, CLOSED412, HYP, 0.5, 0.15, 0.0, 0.4),
                    od(0.1, 0.6, 0.75), gate(0.35), delay(0.4, 0.3, 0.2)),
             preset("Heavy Chug", _amp(0.8, 0.54, 0.65, 0.35, 0.65, 0.6),
                    _mics(CLOSED412, DYN, 0.6, 0.05, 0.05, CLOSED412, LDD, 0.5, 0.05, 0.0, 0.45),
                    od(0.0, 0.6, 0.8), gate(0.5)),
             preset("Chorus Clean", _amp(0.0, 0.88, 0.6, 0.55, 0.6, 0.55),
                    _mics(CLOSED212, DYN, 0.6, 0.2, 0.1, OPEN112, RIB, 0.45, 0.3, 0.0, 0.4),
                    chorus(0.5, 0.4, 0.35), reverb(0.5, 0.55, 0.25)),
         ]),
    dict(file="Zarvo-Tarnu-Drov-Vemlo-20.xml", amp="Drov", name="Drov Modern",
         knobs="drov_knob_00", picture="memory:drov.png",
         ranges=[(-24.0, 24.0), (-7.5, 12.5), (-30.0, 12.0)],
         input_type=0, korrin_drive=0.72, korrin_presence=0.5,
         preamp=[tube(8, low_pass_fbk=600.0), tube(4, low_pass_fbk=800.0), tube(9, 275.0, low_pass_fbk=20000.0)],
         power=dict(POWER, tubeType=20),
         masters=(0.4958, 0.162, 0.08, 0.071, 0.0665),
         slots=[("ampIr", "always", "AmpDrovOut"), ("gainIr", "blend", "GainTightK"),
                ("masterIr", "blend", "MastBloomT")],
         presets=[
             preset("Tight Rhythm", _amp(0.75, 0.51, 0.55, 0.5, 0.6, 0.62),
                    _mics(CLOSED412, DYN, 0.6, 0.05, 0.1, CLOSED412, LDD, 0.5, 0.1, 0.0, 0.4),
                    od(0.0, 0.6, 0.85), gate(0.45)),
             preset("Drop Tuned Chug", _amp(0.85, 0.54, 0.6, 0.4, 0.62, 0.6),
                    _mics(CLOSED412, DYN, 0.55, 0.05, 0.05, CLOSED412, HYP, 0.5, 0.1, 0.0, 0.35),
                    od(0.0, 0.55, 0.85), gate(0.55)),
             preset("Liquid Lead", _amp(0.9, 0.62, 0.5, 0.65, 0.55, 0.55),
                    _mics(CLOSED412, LDD, 0.55, 0.1, 0.1, CLOSED412, RIB, 0.45, 0.2, 0.0, 0.35),
                    gate(0.35), delay(0.5, 0.4, 0.25), reverb(0.5, 0.45, 0.22)),
             preset("Modern Crunch", _amp(0.4, 0.55, 0.5, 0.55, 0.6, 0.55),
                    _mics(CLOSED212, DYN, 0.55, 0.1, 0.1, CLOSED212, RIB, 0.45, 0.2, 0.0, 0.3)),
             preset("Ambient Clean", _amp(0.35, 0.71, 0.62, 0.58, 0.6, 0.55),
                    _mics(CLOSED212, LDD, 0.6, 0.2, 0.1, OPEN112, RIB, 0.45, 0.35, 0.0, 0.45),
                    chorus(0.45, 0.5, 0.25), delay(0.6, 0.45, 0.3), reverb(0.7, 0.5, 0.5)),
             preset("Scooped Metal", _amp(0.9, 0.59, 0.65, 0.25, 0.65, 0.62),
                    _mics(CLOSED412, DYN, 0.65, 0.05, 0.05, CLOSED412, DYN, 0.4, 0.1, 0.2, 0.5),
                    od(0.0, 0.65, 0.8), gate(0.5)),
         ]),
]

# ---------------------------------------------------------------------------------------------------------
# XML writing.


def _esc(text):
    return (str(text).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;"))


def _num(x):
    if isinstance(x, int):
        return str(x)
    text = f"{x:.6f}".rstrip("0")
    return text + "0" if text.endswith(".") else text


def _element(tag, attrs, children=None, indent=0):
    pad = "  " * indent
    attr_text = "".join(f' {k}="{_esc(v)}"' for k, v in attrs)
    if not children:
        return [f"{pad}<{tag}{attr_text}/>"]
    lines = [f"{pad}<{tag}{attr_text}>"]
    for child in children:
        lines += child
    lines.append(f"{pad}</{tag}>")
    return lines


def _document(lines):
    return '<?xml version="1.0" encoding="UTF-8"?>\n\n' + "\n".join(lines) + "\n"


def _param_value(pid, value):
    if pid in BOOL_IDS:
        return "1" if value else "0"
    return _num(round(float(value), 2))


def preset_state(p, indent):
    """A complete saved state: every parameter and the cabinet slots, as the processor writes it."""
    values = dict(PARAMETERS)
    unknown = set(p["values"]) - set(values)
    assert not unknown, f"preset {p['name']}: unknown parameters {unknown}"
    values.update(p["values"])
    params = [_element("PARAM", [("id", pid), ("value", _param_value(pid, values[pid]))], indent=indent + 1)
              for pid in PARAMETER_IDS]
    slots = []
    for slot, (cab, mic) in enumerate(p["cabs"]):
        slots.append(_element("CabSetting", [("currentMicIndex", MIC[mic]), ("cabState", 0), ("userIRFile", ""),
                                             ("currentCabIndex", CAB[cab]), ("cabId", slot)], indent=indent + 2))
    cab_settings = _element("UserCabSettings", [], slots, indent=indent + 1)
    return _element(STATE_TYPE, [], params + [cab_settings], indent=indent)


def model_document(model, bands, slot_gains):
    ranges = [_element(tag, [("min", _num(lo)), ("max", _num(hi))], indent=2)
              for tag, (lo, hi) in zip(("InputGain", "OutputGain", "DriveGain"), model["ranges"])]
    ui = _element("UISettings", [("knobFilename", model["knobs"]),
                                 ("mainBackgroundImageFileName", model["picture"])], indent=1)
    presets = [_element("Preset", [("name", p["name"])], [preset_state(p, 3)], indent=2) for p in model["presets"]]

    def tube_element(tag, t, indent):
        return _element(tag, [(k, _num(t[k])) for k in ("vPlus", "rk", "vk0", "rp", "lowPassFbk")]
                        + [("tubeType", t["tubeType"])], indent=indent)

    pre = [tube_element("TubeSetting", t, 4) for t in model["preamp"]]
    tubes = _element("TubeSettings", [("amountOfPreampTubes", len(model["preamp"]))],
                     [_element("PreAmpTubes", [], pre, indent=3),
                      _element("PowerAmpTube", [], [tube_element("TubeSetting", model["power"], 4)], indent=3)],
                     indent=2)
    ir_settings = [_element("IRSetting", [("type", kind), ("name", slot)],
                            [_element("IRFile", [("irFileName", "memory:" + file),
                                                 ("gain", _num(round(slot_gains[file], 4)))], indent=4)], indent=3)
                   for slot, kind, file in model["slots"]]
    eqs = []
    for band, *_ in EQ_BANDS[model["amp"]]:
        gain, realistic = bands[(model["amp"], band)]
        eqs.append(_element("EQSetting", [("lowIrFileName", "memory:" + eq_file_name(model["amp"], band, "L")),
                                          ("highIrFileName", "memory:" + eq_file_name(model["amp"], band, "H")),
                                          ("gain", _num(round(gain, 4))),
                                          ("realisticGain", _num(round(realistic, 4)))], indent=3))
    m = model["masters"]
    internal = _element("InternalAmpSettings",
                        [("inputType", model["input_type"]), ("korrinDrive", _num(model["korrin_drive"])),
                         ("korrinPresence", _num(model["korrin_presence"])),
                         ("masterMultiplierOff", _num(m[0])), ("masterMultiplier025", _num(m[1])),
                         ("masterMultiplier050", _num(m[2])), ("masterMultiplier075", _num(m[3])),
                         ("masterMultiplier100", _num(m[4]))],
                        [tubes, _element("IRSettings", [], ir_settings, indent=2),
                         _element("EQSettings", [], eqs, indent=2)], indent=1)
    root = _element("AmpModel", [("name", model["name"])],
                    [_element("MaxMinSettings", [], ranges, indent=1), ui,
                     _element("Presets", [("defaultPresetIndex", 0)], presets, indent=1), internal])
    return _document(root)


def cabinet_document():
    cabs = []
    for cab in CABINETS:
        mics = []
        for mic in MICROPHONES:
            files = [_element("IRFile", [("name", "memory:" + cab_file_name(cab, mic, p))], indent=4)
                     for p in range(POSITIONS)]
            mics.append(_element("MicSetup", [("name", mic["name"]), ("gfxPrefix", mic["gfx"])],
                                 [_element("IRFiles", [], files, indent=3)], indent=2))
        cabs.append(_element("CabSetting", [("name", cab["name"])], mics, indent=1))
    return _document(_element("CabSimSetup", [], cabs))


def all_documents(bands, slot_gains):
    assert [m["amp"] for m in MODELS] == AMPS
    docs = {m["file"]: model_document(m, bands, slot_gains) for m in MODELS}
    docs["CabSimSetup.xml"] = cabinet_document()
    return docs
