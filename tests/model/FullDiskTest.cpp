// Saves on a full disk: SAVE and DELETE of the top bar and a save of the standalone application's settings each
// fail, tell the user, and leave the file they were to replace exactly as it was, with nothing left beside it.
// The disk is filled until its last page is free (4096 bytes: the write is cut short there) or none is (the
// write fails at once).
//
// The disk is real where the machine allows it: a process of its own mounts a 1 MiB tmpfs (in a mount namespace
// of its own, so nothing else sees it) as the home folder, fills it and runs the saves there. Where no file
// system can be mounted, the same saves run in this process on a simulated disk, which cuts the writes short as
// a full one does (FileSaving::ScopedSpaceLimit).

#include "model/AppSettings.h"
#include "model/FileSaving.h"
#include "standalone/StandaloneSettings.h"
#include "support/ChildScenario.h"
#include "support/ModelFixtures.h"
#include "support/MountNamespace.h"
#include "support/TestEnvironment.h"
#include "ui/ZarvoAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
using namespace zarvo::test;

constexpr const char* scenarioName = "saves-on-a-full-tmpfs";
constexpr const char* findingPrefix = "finding ";
// The child's exit code when the machine does not let it mount the small disk.
constexpr int cannotMountExitCode = 77;
constexpr const char* cannotMountPrefix = "cannot mount here: ";
constexpr const char* mountedPrefix = "mounted a 1 MiB tmpfs on ";

//==============================================================================
// The disk the saves meet: filled (or limited) until `bytesLeft` bytes are free while `keep` exists.
struct FilledDisk
{
    std::shared_ptr<void> keep;
    juce::String state;  // "4096 bytes free"
};
using FillDisk = std::function<FilledDisk (const juce::File& settingsFolder, long long bytesLeft)>;

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// "as before", or how the file changed.
juce::String comparedWith (const juce::MemoryBlock& before, const juce::File& file)
{
    if (! file.existsAsFile())
        return "gone";
    const auto now = bytesOf (file);
    return now == before ? "as before" : "changed: " + juce::String ((juce::int64) now.getSize()) + " bytes, were "
                                             + juce::String ((juce::int64) before.getSize());
}

juce::String namesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Hidden ones too: a save's new file is hidden.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names.joinIntoString (" | ");
}

// The real top bar of an open editor, used as a user uses it; the boxes it shows are kept here instead of shown,
// and a question is answered "Yes".
struct TopBarUser
{
    explicit TopBarUser (AmpTopBar& topBar) : bar (topBar)
    {
        bar.showMessageBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> answer) {
            boxes.push_back (options);
            if (answer != nullptr)
                juce::MessageManager::callAsync ([answer] { answer (1); });
        };
    }

    void save (const juce::String& name)
    {
        bar.saveButton->triggerClick();
        pumpMessages (5);
        bar.nameEditor->setText (name, false);
        bar.nameEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (5);
    }

    void deletePreset (const juce::String& name)
    {
        for (int i = 0; i < bar.presetComboBox->getNumItems(); ++i)
            if (bar.presetComboBox->getItemText (i) == name)
                bar.presetComboBox->setSelectedItemIndex (i, juce::sendNotificationSync);
        bar.deleteButton->triggerClick();
        pumpMessages (20);
    }

    juce::String listed() const
    {
        juce::StringArray items;
        for (int i = 0; i < bar.presetComboBox->getNumItems(); ++i)
            items.add (bar.presetComboBox->getItemText (i));
        return items.joinIntoString (", ");
    }

    // The titles of the boxes shown since the last call, and the last box's message.
    std::pair<juce::String, juce::String> takeBoxes()
    {
        juce::StringArray titles;
        for (const auto& box : boxes)
            titles.add (box.getTitle());
        const auto message = boxes.empty() ? juce::String() : boxes.back().getMessage();
        boxes.clear();
        return { titles.joinIntoString (" | "), message };
    }

    AmpTopBar& bar;
    std::vector<juce::MessageBoxOptions> boxes;
};

// Three user presets saved through the top bar and the application's settings saved with the plug-in's state,
// then the disk filled until `bytesLeft` bytes are free; then SAVE of a fourth preset, DELETE of one, and a
// changed setting saved and saved again at quit. What was seen comes back as "key: value" lines, the same
// wherever the disk is.
juce::StringArray savesOnAFullDisk (long long bytesLeft, const FillDisk& fillDisk)
{
    juce::StringArray findings;
    const auto found = [&findings] (const juce::String& key, const juce::String& value) { findings.add (key + ": " + value); };

    const auto settingsFile = AppSettings::getStorageOptions().getDefaultFile();
    const auto folder = settingsFile.getParentDirectory();
    folder.createDirectory();

    ZarvoAudioProcessor processor;
    installFixtureModels (processor, { 3 });
    auto& model = *processor.ampModelList.amps[0];
    model.userPresetFileOptions = SoundSettings::makeUserPresetFileOptions (model.name);
    const auto presetFile = model.userPresetFileOptions.getDefaultFile();
    const auto inMessage = [&] (juce::String text) {
        return text.replace (presetFile.getFullPathName(), "<preset file>").replace (settingsFile.getFullPathName(), "<settings file>");
    };

    auto* editor = dynamic_cast<ZarvoAudioProcessorEditor*> (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return { "editor: none" };
    TopBarUser user (editor->getTopBar());

    // Each preset holds the processor's whole parameter state, a few KB.
    for (const auto* name : { "Lead", "Rhythm", "Clean" })
        user.save (name);
    found ("presets saved", user.takeBoxes().first.isEmpty() ? "without a word" : "with boxes");

    StandaloneSettings settings;
    juce::StringArray problems;
    settings.showProblem = [&problems, &inMessage] (const juce::String& title, const juce::String& message) {
        problems.add (title + ": " + inMessage (message));
    };
    settings.setStorageParameters (AppSettings::getStorageOptions());
    {
        // The plug-in state of a user who put every control on a MIDI controller: the file is then larger than
        // the space left, as a user's settings file can be.
        int controller = 0;
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                addMidiMapping (processor.midiState.midiMappings, ranged, 1 + controller++ % 119, 1);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        auto* values = settings.getUserSettings();
        values->setValue ("filterState", state.toBase64Encoding());
        values->setValue ("windowX", 40);
    }
    found ("settings saved", settings.saveIfNeeded() ? "yes" : "no");

    const auto presetsBefore = bytesOf (presetFile);
    const auto settingsBefore = bytesOf (settingsFile);
    const auto namesBefore = namesIn (folder);
    found ("files larger than the space left",
           (juce::int64) juce::jmin (presetsBefore.getSize(), settingsBefore.getSize()) > bytesLeft ? "yes" : "no");

    {
        const auto full = fillDisk (folder, bytesLeft);
        found ("disk", full.state);

        user.save ("Fourth");
        auto [titles, message] = user.takeBoxes();
        found ("SAVE boxes", titles);
        found ("SAVE message", inMessage (message));
        found ("SAVE list", user.listed());
        found ("SAVE preset file", comparedWith (presetsBefore, presetFile));

        user.deletePreset ("Rhythm");
        std::tie (titles, message) = user.takeBoxes();
        found ("DELETE boxes", titles);
        found ("DELETE message", inMessage (message));
        found ("DELETE list", user.listed());
        found ("DELETE preset file", comparedWith (presetsBefore, presetFile));

        settings.getUserSettings()->setValue ("windowX", 41);
        found ("settings save", settings.saveIfNeeded() ? "reported as saved" : "reported as failed");
        // At quit it is tried again; the user was told already.
        settings.closeFiles();
        found ("settings problems", problems.joinIntoString (" | "));
        found ("settings file", comparedWith (settingsBefore, settingsFile));

        found ("folder", namesIn (folder) == namesBefore ? "as before" : namesIn (folder));
    }

    processor.editorBeingDeleted (editor);
    delete editor;
    return findings;
}

// What every full disk must show, key by key (and the bytes free it was filled to).
const std::pair<const char*, const char*> expectedFindings[] = {
    { "presets saved", "without a word" },
    { "settings saved", "yes" },
    { "files larger than the space left", "yes" },
    { "SAVE boxes", "Presets not saved" },
    { "SAVE message", "The presets of Fixture 0 were not saved: <preset file> could not be written: the disk is full. They are as they were before." },
    { "SAVE list", "Preset 0, Preset 1, Preset 2, Lead, Rhythm, Clean" },
    { "SAVE preset file", "as before" },
    { "DELETE boxes", "Are you sure? | Presets not saved" },
    { "DELETE message", "The presets of Fixture 0 were not saved: <preset file> could not be written: the disk is full. They are as they were before." },
    { "DELETE list", "Preset 0, Preset 1, Preset 2, Lead, Rhythm, Clean" },
    { "DELETE preset file", "as before" },
    { "settings save", "reported as failed" },
    { "settings problems", "Settings not saved: The settings file <settings file> could not be written: the disk is full. It is as it was "
                           "before; the settings changed since are not kept." },
    { "settings file", "as before" },
    { "folder", "as before" },
};

void expectFindings (const juce::StringArray& findings, long long bytesLeft, const juce::String& context)
{
    std::vector<std::pair<juce::String, juce::String>> expected { { "disk", juce::String (bytesLeft) + " bytes free" } };
    expected.insert (expected.end(), std::begin (expectedFindings), std::end (expectedFindings));
    for (const auto& [key, value] : expected)
    {
        juce::String seen = "(not reported)";
        for (const auto& line : findings)
            if (line.startsWith (key + ": "))
                seen = line.fromFirstOccurrenceOf (": ", false, false);
        EXPECT_EQ (seen, value) << key << "\n" << context;
    }
}

//==============================================================================
// The tmpfs, in a process of its own.

// Before the framework starts, while the child has one thread: a 1 MiB tmpfs on a new folder in the test's home,
// made the home and configuration folder. The mount goes with the process.
int mountSmallDisk()
{
    const auto refuse = [] (const juce::String& why) {
        std::cout << cannotMountPrefix << why << std::endl;
        return cannotMountExitCode;
    };

    const char* home = std::getenv ("HOME");
    auto folder = std::string (home != nullptr ? home : "/tmp") + "/small-disk-XXXXXX";
    if (::mkdtemp (folder.data()) == nullptr)
        return refuse (systemError ("mkdtemp", errno));

    juce::String how;
    if (const auto refused = enterMountNamespace (how); refused.isNotEmpty())
        return refuse (refused);
    if (const auto refused = mountEmptyTmpfs (folder.c_str(), 1, false); refused.isNotEmpty())
        return refuse (refused);

    ::setenv ("HOME", folder.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
    std::cout << mountedPrefix << folder << " " << how << std::endl;
    return 0;
}

long long bytesFreeOn (const juce::File& folder)
{
    struct statvfs info {};
    if (::statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    return (long long) info.f_bavail * (long long) info.f_frsize;
}

// A file beside the configuration folder that takes all but `bytesLeft` of the tmpfs.
FilledDisk fillTmpfs (const juce::File& settingsFolder, long long bytesLeft)
{
    const auto root = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    const auto filler = root.getChildFile ("filler");
    {
        juce::FileOutputStream out (filler);
        const juce::MemoryBlock block (64 * 1024, true);
        for (auto left = bytesFreeOn (root) - bytesLeft; left > 0 && out.openedOk();)
        {
            const auto size = (size_t) juce::jmin ((long long) block.getSize(), left);
            out.write (block.getData(), size);
            left -= (long long) size;
        }
    }
    return { nullptr, juce::String (bytesFreeOn (settingsFolder)) + " bytes free" };
}

int savesOnAFullTmpfs()
{
    for (const auto& line : savesOnAFullDisk (scenarioArguments()[0].getLargeIntValue(), fillTmpfs))
        std::cout << findingPrefix << line << std::endl;
    return 0;
}

const ScenarioRegistration onAFullTmpfs (scenarioName, savesOnAFullTmpfs, ScenarioDisplay::none, mountSmallDisk);

juce::StringArray findingsIn (const juce::String& output)
{
    juce::StringArray findings;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith (findingPrefix))
            findings.add (line.substring ((int) std::strlen (findingPrefix)));
    return findings;
}

//==============================================================================
// In this process, with the disk's short or failed write injected. The test home's files are removed again.
juce::StringArray savesOnASimulatedFullDisk (long long bytesLeft)
{
    const auto settingsFile = AppSettings::getStorageOptions().getDefaultFile();
    const auto presetFile = SoundSettings::makeUserPresetFileOptions ("Fixture 0").getDefaultFile();
    const auto clear = [&] {
        AppSettings::deleteInstance();
        settingsFile.deleteRecursively();
        presetFile.deleteRecursively();
    };
    clear();
    const auto findings = savesOnAFullDisk (bytesLeft, [] (const juce::File&, long long left) {
        return FilledDisk { std::make_shared<FileSaving::ScopedSpaceLimit> (left), juce::String (left) + " bytes free" };
    });
    clear();
    return findings;
}
} // namespace

// The disk filled to its last page (4096 bytes: the write is cut short) and to its last byte (the write fails).
class FullDisk : public ::testing::TestWithParam<long long>
{
};

TEST_P (FullDisk, SaveDeleteAndSettingsSaveFailSayAndLeaveTheFilesAsTheyWereOnATmpfs)
{
    const auto bytesLeft = GetParam();
    const auto run = runScenario (scenarioName, 120, { juce::String (bytesLeft) });
    ASSERT_TRUE (run.ended) << run.output;
    if (run.exitCode == cannotMountExitCode)
    {
        const auto why = run.output.fromFirstOccurrenceOf (cannotMountPrefix, false, false).upToFirstOccurrenceOf ("\n", false, false);
        std::cout << "This machine does not allow mounting a file system (" << why
                  << "): the same saves run here on a simulated full disk (FileSaving::ScopedSpaceLimit)." << std::endl;
        expectFindings (savesOnASimulatedFullDisk (bytesLeft), bytesLeft, "on the simulated disk");
        return;
    }

    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains (scenarioEndLine (scenarioName))) << run.output;
    std::cout << run.output.fromFirstOccurrenceOf (mountedPrefix, true, false).upToFirstOccurrenceOf ("\n", false, false) << std::endl;
    expectFindings (findingsIn (run.output), bytesLeft, run.output);
}

// The same saves on the simulated disk, on every machine: the path the test above takes where it cannot mount
// stays checked where it can.
TEST_P (FullDisk, SaveDeleteAndSettingsSaveFailSayAndLeaveTheFilesAsTheyWereOnASimulatedDisk)
{
    expectFindings (savesOnASimulatedFullDisk (GetParam()), GetParam(), "on the simulated disk");
}

INSTANTIATE_TEST_SUITE_P (BytesFree, FullDisk, ::testing::Values (4096LL, 0LL),
                          [] (const ::testing::TestParamInfo<long long>& info) { return std::to_string (info.param) + "BytesFree"; });
