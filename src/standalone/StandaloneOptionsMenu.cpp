/*
 * Moves the processor's state between files and the processor, and carries out the state items of
 * the standalone Options menu. handle starts an asynchronous file request through askForFile, and
 * its answer goes to saveStateTo or loadStateFrom. Those record the file under lastFileKey, on a
 * save before writing and on a load only after it succeeded, and report a failure through
 * showFailure. loadProcessorState passes the bytes through whyNoState, and only bytes it accepts
 * reach the processor.
 */
#include "standalone/StandaloneOptionsMenu.h"

#include "model/PropertiesFileContents.h"
#include "model/XmlWellFormedness.h"
#include "model/ZarvoConstants.h"

namespace
{
// The framework's mark at the start of a state it wraps (copyXmlToBinary), "VC2!" in the file's bytes.
constexpr juce::uint32 stateMark = 0x21324356;
constexpr size_t headerSize = 8;

// Why the bytes are no whole state this program saved; empty when they are one.
juce::String whyNoState (const juce::MemoryBlock& data)
{
    if (data.isEmpty())
        return "it is empty";

    const auto* bytes = static_cast<const char*> (data.getData());
    // Checks run from cheapest to dearest; the first four bytes, read little-endian, must equal
    // the mark.
    if (data.getSize() < headerSize || juce::ByteOrder::littleEndianInt (bytes) != stateMark)
        return "it holds no state saved by this program";

    // The next four bytes give the length of the text that follows the header.
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    // Bytes after the text are not looked at. For example, a 100-byte file leaves 92 bytes after
    // the header, so a length of 93 is cut short; the subtraction cannot wrap because the size is
    // at least headerSize at this point.
    if (length == 0 || length > data.getSize() - headerSize)
        return "it is cut short";

    const auto* text = bytes + headerSize;
    if (! XmlWellFormedness::isWellFormedDocument (text, length))
        return "it is damaged";

    // Parsed only once the strict check has passed, and only to compare the root tag, which is
    // matched ignoring case.
    const auto document = juce::parseXML (juce::String::fromUTF8 (text, (int) length));
    if (document == nullptr || ! document->getTagName().equalsIgnoreCase (ZarvoIds::stateType))
        return "it holds no state saved by this program";

    return {};
}
} // namespace

FileSaveResult saveProcessorState (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return FileSaving::replaceContents (file, state.getData(), state.getSize());
}

juce::String loadProcessorState (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    int error = 0;
    // A read problem is turned into the same wording the settings file uses, by filling a
    // PropertiesFileContents only to call describeProblem.
    const auto read = PropertiesFileContents::readPlainFile (file, data, error);
    if (read != PropertiesFileContents::Problem::none)
    {
        PropertiesFileContents contents;
        contents.problem = read;
        contents.error = error;
        return contents.describeProblem ("a state file");
    }

    if (auto why = whyNoState (data); why.isNotEmpty())
        return why;

    processor.setStateInformation (data.getData(), (int) data.getSize());
    return {};
}

// The items are numbered from 1 because a popup menu that is dismissed returns 0.
juce::PopupMenu StandaloneOptionsMenu::build()
{
    juce::PopupMenu menu;
    menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (saveState, TRANS ("Save current state..."));
    menu.addItem (loadState, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (resetState, TRANS ("Reset to default state"));
    return menu;
}

StandaloneOptionsMenu::StandaloneOptionsMenu (std::function<juce::AudioProcessor*()> processorToUse, juce::PropertySet* settingsToUse)
    : processor (std::move (processorToUse)), settings (settingsToUse)
{
    // The chooser is kept in a member because an asynchronous chooser has to live on after
    // launchAsync returns; each request replaces the one before.
    askForFile = [this] (bool toSave, const juce::File& start, std::function<void (const juce::File&)> chosen) {
        chooser = std::make_unique<juce::FileChooser> (toSave ? TRANS ("Save current state") : TRANS ("Load a saved state"), start);
        const auto flags = toSave ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::warnAboutOverwriting
                                  : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        chooser->launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& c) { chosen (c.getResult()); });
    };

    showFailure = [] (const juce::String& title, const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    };
}

bool StandaloneOptionsMenu::handle (int item)
{
    if (item != saveState && item != loadState)
        return false;

    // Returns true as soon as the request is made; the save or load itself happens later, in the
    // callback.
    const bool toSave = item == saveState;
    askForFile (toSave, getLastFile(), [this, toSave] (const juce::File& file) {
        // An empty file means the user cancelled. The processor is asked for again here because a
        // reset may have replaced it while the chooser was open.
        if (file == juce::File() || processor() == nullptr)
            return;
        if (toSave)
            saveStateTo (file);
        else
            loadStateFrom (file);
    });
    return true;
}

juce::File StandaloneOptionsMenu::getLastFile() const
{
    juce::File file;
    if (settings != nullptr)
        file = juce::File (settings->getValue (lastFileKey));
    // An unset key or missing settings give an empty path, which becomes the default File and so
    // the documents folder.
    return file != juce::File() ? file : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void StandaloneOptionsMenu::saveStateTo (const juce::File& file)
{
    // A save is remembered before the write, so a file the write failed on still becomes the next
    // starting point.
    if (settings != nullptr)
        settings->setValue (lastFileKey, file.getFullPathName());

    const auto saved = saveProcessorState (*processor(), file);
    if (! saved.succeeded())
        showFailure (TRANS ("Error whilst saving"), TRANS ("Couldn't write to the specified file!") + "\n(" + saved.describe() + ")");
}

void StandaloneOptionsMenu::loadStateFrom (const juce::File& file)
{
    // Remembered only once it was loaded: the next chooser would start at a file that holds no state.
    const auto problem = loadProcessorState (*processor(), file);
    if (problem.isNotEmpty())
    {
        showFailure (TRANS ("Error whilst loading"), TRANS ("Couldn't read from the specified file!") + "\n(" + problem + ")");
        return;
    }

    if (settings != nullptr)
        settings->setValue (lastFileKey, file.getFullPathName());
}
