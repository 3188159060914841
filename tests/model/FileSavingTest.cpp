#include "model/FileSaving.h"
#include "model/PropertiesFileContents.h"
#include "model/XmlWellFormedness.h"
#include "support/ChildScenario.h"
#include "support/DescriptionFixtures.h"
#include "support/LinkedFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using zarvo::test::LinkedFolders;
using zarvo::test::stateText;
using zarvo::test::testHome;

namespace
{
bool wellFormed (const juce::String& text)
{
    return XmlWellFormedness::isWellFormedDocument (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool wellFormed (const juce::MemoryBlock& bytes)
{
    return XmlWellFormedness::isWellFormedDocument (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// "640" for 0640.
juce::String octal (int value)
{
    return juce::String (std::to_string (value / 64 % 8) + std::to_string (value / 8 % 8) + std::to_string (value % 8));
}

int modeOf (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}

// Preset names of every kind a user types: markup characters, accents and other scripts, a long one, an empty
// one, control characters and line breaks.
const juce::StringArray awkwardNames { "<b>&amp; \"quoted\" 'single' a > b",
                                       juce::CharPointer_UTF8 ("\xc3\x9cn\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9 \xe1\xba\x9e \xe6\x97\xa5\xe6\x9c\xac"),
                                       juce::String::repeatedString ("Long", 50),
                                       "",
                                       "tab\tline\nbreak\r\x01" "control ]]> end" };

// A preset file as the framework wrote it before this program wrote its own: one preset per name.
juce::File writeWithTheFramework (const juce::String& fileName, const juce::StringArray& names)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    const auto file = testHome().getChildFile ("framework-written").getChildFile (fileName);
    file.deleteFile();
    juce::PropertiesFile properties (file, options);

    juce::XmlElement presets ("Presets");
    for (const auto& name : names)
    {
        auto* preset = presets.createNewChildElement ("Preset");
        preset->setAttribute ("name", name);
        preset->addChildElement (zarvo::test::xml (stateText (juce::String (names.indexOf (name)))).release());
    }
    properties.setValue ("Presets", &presets);
    properties.setValue ("plain", "just a value");
    properties.setValue ("nameLike", awkwardNames[0]);
    EXPECT_TRUE (properties.save());
    return file;
}

juce::File scratchFolder()
{
    const auto folder = testHome().getChildFile ("saving").getChildFile (::testing::UnitTest::GetInstance()->current_test_info()->name());
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}
} // namespace

//==============================================================================
TEST (XmlWellFormedness, DocumentsAsTheFrameworkWritesThemAreWhole)
{
    const auto file = writeWithTheFramework ("awkward.xml", awkwardNames);
    EXPECT_TRUE (wellFormed (bytesOf (file)));
}

// A file cut anywhere is not whole until the root element's end tag is complete; what follows it is white space.
TEST (XmlWellFormedness, EveryCutOfAFileIsFound)
{
    const auto bytes = bytesOf (writeWithTheFramework ("cut.xml", { "Keep A", "Keep B", "Keep C" }));
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (bytes.getData())), bytes.getSize());
    const auto rootEnds = (size_t) (text.lastIndexOf ("</PROPERTIES>") + 13);
    ASSERT_GT (rootEnds, 13u);

    int wrong = 0;
    for (size_t length = 0; length <= bytes.getSize(); ++length)
        if (XmlWellFormedness::isWellFormedDocument (static_cast<const char*> (bytes.getData()), length) != (length >= rootEnds))
            ++wrong;
    EXPECT_EQ (wrong, 0) << "of " << bytes.getSize() + 1 << " lengths";
}

// One '>' taken out anywhere (a slip of a hand edit such as "</Preset") makes the document damaged.
TEST (XmlWellFormedness, EveryMissingCloseOfATagIsFound)
{
    const auto bytes = bytesOf (writeWithTheFramework ("slip.xml", { "Keep A", "Keep B", "Keep C" }));
    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());

    int closes = 0, accepted = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '>')
            continue;
        ++closes;
        auto damaged = text;
        damaged.erase (i, 1);
        if (XmlWellFormedness::isWellFormedDocument (damaged.data(), damaged.size()))
            ++accepted;
    }
    EXPECT_GT (closes, 20);
    EXPECT_EQ (accepted, 0);
}

TEST (XmlWellFormedness, DocumentsWholeAndDamaged)
{
    const juce::String deep200 = juce::String::repeatedString ("<a>", 200) + juce::String::repeatedString ("</a>", 200);
    const juce::String deep300 = juce::String::repeatedString ("<a>", 300) + juce::String::repeatedString ("</a>", 300);
    const struct
    {
        const char* what;
        juce::String text;
        bool whole;
    } cases[] = {
        { "empty", "", false },
        { "white space", " \r\n\t", false },
        { "not XML", "not xml at all", false },
        { "an empty element", "<a/>", true },
        { "with the declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<a x=\"1\" y='2'>text</a>\r\n", true },
        { "a byte order mark", juce::CharPointer_UTF8 ("\xef\xbb\xbf<a/>"), true },
        { "the declaration not first", " <?xml version=\"1.0\"?><a/>", false },
        { "an end tag of another name", "<a></b>", false },
        { "an open element", "<a>", false },
        { "a start tag cut", "<a", false },
        { "a start tag without '>'", "<a><b x=\"1\"</a>", false },
        { "an end tag without '>'", "<a><b></b</a>", false },
        { "an attribute twice", "<a x=\"1\" x=\"2\"/>", false },
        { "an attribute unquoted", "<a x=1/>", false },
        { "an attribute not closed", "<a x=\"1/>", false },
        { "'<' in an attribute", "<a x=\"<\"/>", false },
        { "attributes without space", "<a x=\"1\"y=\"2\"/>", false },
        { "the predefined entities", "<a x=\"&lt;&gt;&amp;&quot;&apos;\">&lt;&#233;&#x1F3B8;&#1;</a>", true },
        { "an unknown entity", "<a>&nbsp;</a>", false },
        { "a reference without ';'", "<a>&amp</a>", false },
        { "a bare '&'", "<a>A & B</a>", false },
        { "a reference to 0", "<a>&#0;</a>", false },
        { "a reference beyond Unicode", "<a>&#x110000;</a>", false },
        { "an entity its document type declares", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", true },
        { "two roots", "<a/><b/>", false },
        { "garbage after the root", "<a/>garbage", false },
        { "a comment and an instruction after the root", "<a/>\n<!-- c -->\n<?pi x?>\n", true },
        { "a comment with '--'", "<a><!-- x -- y --></a>", false },
        { "a comment not closed", "<a><!-- x </a>", false },
        { "a CDATA section", "<a><![CDATA[<b>&]]></a>", true },
        { "a CDATA section not closed", "<a><![CDATA[x</a>", false },
        { "']]>' in text", "<a>]]></a>", false },
        { "text before the root", "x<a/>", false },
        { "a CDATA section as the root", "<![CDATA[x]]>", false },
        { "200 elements deep", deep200, true },
        { "300 elements deep", deep300, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (wellFormed (c.text), c.whole) << c.what;

    const std::string withZero ("<a>\0</a>", 8);
    EXPECT_FALSE (XmlWellFormedness::isWellFormedDocument (withZero.data(), withZero.size()));
}

//==============================================================================
// What the framework wrote is read with its keys and values, and written back to the byte.
TEST (PropertiesFileContents, ReadsWhatTheFrameworkWroteAsItReadsItAndWritesTheSameBytes)
{
    const auto file = writeWithTheFramework ("round-trip.xml", awkwardNames);
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile framework (file, options);
    ASSERT_TRUE (framework.isValidFile());

    const auto contents = PropertiesFileContents::read (file);
    ASSERT_EQ (contents.state, PropertiesFileContents::State::readable);
    EXPECT_EQ (contents.values.getAllKeys(), framework.getAllProperties().getAllKeys());
    EXPECT_EQ (contents.values.getAllValues(), framework.getAllProperties().getAllValues());
    EXPECT_EQ (contents.values["nameLike"], awkwardNames[0]);

    const auto before = bytesOf (file);
    EXPECT_EQ (PropertiesFileContents::toText (contents.values), before.toString());
    const auto copy = file.getSiblingFile ("copy.xml");
    ASSERT_TRUE (PropertiesFileContents::write (copy, contents.values).succeeded());
    EXPECT_EQ (bytesOf (copy), before);
}

TEST (PropertiesFileContents, WhatIsNotAWholePropertiesFileIsNotRead)
{
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("file.xml");

    EXPECT_EQ (PropertiesFileContents::read (file).state, PropertiesFileContents::State::missing);

    const std::pair<const char*, juce::String> cases[] = {
        { "empty", "" },
        { "cut short", "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"a\" val=\"1\"/>\n" },
        { "another document", "<SETTINGS><VALUE name=\"a\" val=\"1\"/></SETTINGS>" },
        { "garbage after it", "<PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>x" },
    };
    for (const auto& [what, text] : cases)
    {
        ASSERT_TRUE (FileSaving::replaceContents (file, text.toRawUTF8(), text.getNumBytesAsUTF8()).succeeded());
        EXPECT_EQ (PropertiesFileContents::read (file).state, PropertiesFileContents::State::unreadable) << what;
    }

    // UTF-16 (which the framework's parser also takes): whole, it is read; a unit 0 does not hide garbage after it.
    const auto writeUtf16 = [&file] (const juce::String& text, const char* afterAZero) {
        juce::MemoryOutputStream out;
        out.writeShort ((short) 0xfeff);
        for (auto t = text.getCharPointer(); ! t.isEmpty();)
            out.writeShort ((short) t.getAndAdvance());
        if (afterAZero != nullptr)
            out.writeShort (0) && out.write (afterAZero, std::strlen (afterAZero));
        ASSERT_TRUE (FileSaving::replaceContents (file, out.getData(), out.getDataSize()).succeeded());
    };
    const juce::String whole = "<PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>";
    writeUtf16 (whole, nullptr);
    const auto read = PropertiesFileContents::read (file);
    EXPECT_EQ (read.state, PropertiesFileContents::State::readable) << "UTF-16";
    EXPECT_EQ (read.values["a"], "1");
    writeUtf16 (whole, "garbage");
    EXPECT_EQ (PropertiesFileContents::read (file).state, PropertiesFileContents::State::unreadable) << "UTF-16 with a unit 0";

    file.deleteFile();
    ASSERT_TRUE (file.createDirectory());
    EXPECT_EQ (PropertiesFileContents::read (file).state, PropertiesFileContents::State::unreadable) << "a folder";

    // A pipe in the file's place is not opened: reading it would wait for a writer forever.
    const auto pipe = folder.getChildFile ("pipe.xml");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_EQ (PropertiesFileContents::read (pipe).state, PropertiesFileContents::State::unreadable) << "a pipe";
}

//==============================================================================
TEST (FileSaving, ReplacesTheWholeFileKeepsItsPermissionsAndLeavesNothingBeside)
{
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("new/deeper/file.txt");

    // A new file, in folders that do not exist yet, gets what the framework's files get.
    ASSERT_TRUE (FileSaving::replaceContents (file, "first", 5).succeeded());
    EXPECT_EQ (file.loadFileAsString(), "first");
    const auto reference = folder.getChildFile ("reference");
    ::close (::open (reference.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644));
    EXPECT_EQ (modeOf (file), modeOf (reference));

    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    const auto result = FileSaving::replaceContents (file, "second", 6);
    ASSERT_TRUE (result.succeeded());
    EXPECT_EQ (result.file, file);
    EXPECT_EQ (file.loadFileAsString(), "second");
    EXPECT_EQ (modeOf (file), 0600);
    EXPECT_EQ (namesIn (file.getParentDirectory()), juce::StringArray ("file.txt"));
}

// A disk that fills up during the write: the old file stays to the byte and nothing is left beside it.
TEST (FileSaving, AShortWriteLeavesTheOldFileAsItWas)
{
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("presets.xml");
    const auto before = juce::String::repeatedString ("old contents ", 1000);
    ASSERT_TRUE (FileSaving::replaceContents (file, before.toRawUTF8(), before.getNumBytesAsUTF8()).succeeded());
    const auto newText = juce::String::repeatedString ("new contents ", 1000);
    const auto size = (long long) newText.getNumBytesAsUTF8();

    for (const long long bytesFree : { 0LL, 1LL, 4096LL, size - 1 })
    {
        const FileSaving::ScopedSpaceLimit full (bytesFree);
        const auto result = FileSaving::replaceContents (file, newText.toRawUTF8(), (size_t) size);
        EXPECT_EQ (result.problem, FileSaveResult::Problem::noSpace) << bytesFree;
        EXPECT_EQ (result.describe(), "the disk is full");
        EXPECT_EQ (file.loadFileAsString(), before) << bytesFree;
        EXPECT_EQ (namesIn (folder), juce::StringArray ("presets.xml")) << bytesFree;
    }

    const FileSaving::ScopedSpaceLimit justEnough (size);
    EXPECT_TRUE (FileSaving::replaceContents (file, newText.toRawUTF8(), (size_t) size).succeeded());
    EXPECT_EQ (file.loadFileAsString(), newText);
}

// A user keeping a file in a synced folder through a link: the link stays a link, and its target is written.
TEST (FileSaving, ALinkIsWrittenThroughAndStaysALink)
{
    const auto folder = scratchFolder();
    const auto synced = folder.getChildFile ("synced");
    const auto target = synced.getChildFile ("presets.xml");
    ASSERT_TRUE (synced.createDirectory());
    ASSERT_TRUE (target.replaceWithText ("before"));

    const struct
    {
        const char* what;
        juce::File link;
        juce::String pointsTo;
    } cases[] = {
        { "an absolute link", folder.getChildFile ("absolute.xml"), target.getFullPathName() },
        { "a relative link", folder.getChildFile ("relative.xml"), "synced/presets.xml" },
        { "a link to a link", folder.getChildFile ("chained.xml"), "absolute.xml" },
    };

    int round = 0;
    for (const auto& c : cases)
    {
        ASSERT_EQ (::symlink (c.pointsTo.toRawUTF8(), c.link.getFullPathName().toRawUTF8()), 0) << c.what;
        const auto text = "through " + juce::String (++round);
        const auto result = FileSaving::replaceContents (c.link, text.toRawUTF8(), text.getNumBytesAsUTF8());
        ASSERT_TRUE (result.succeeded()) << c.what;
        EXPECT_EQ (result.file, target) << c.what;
        EXPECT_TRUE (c.link.isSymbolicLink()) << c.what;
        EXPECT_EQ (target.loadFileAsString(), text) << c.what;
        EXPECT_EQ (namesIn (synced), juce::StringArray ("presets.xml")) << c.what;
    }

    // A link whose target is not there yet: the target is made, the link stays.
    const auto dangling = folder.getChildFile ("dangling.xml");
    ASSERT_EQ (::symlink ("synced/later.xml", dangling.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (FileSaving::replaceContents (dangling, "made", 4).succeeded());
    EXPECT_TRUE (dangling.isSymbolicLink());
    EXPECT_EQ (synced.getChildFile ("later.xml").loadFileAsString(), "made");
}

// Read-only means read-only, also for a user the system would let write anyway (the tests may run as root).
TEST (FileSaving, AReadOnlyFileOrFolderAndAFolderInThePlaceAreNotReplaced)
{
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("presets.xml");
    ASSERT_TRUE (file.replaceWithText ("kept"));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);

    auto result = FileSaving::replaceContents (file, "lost", 4);
    EXPECT_EQ (result.problem, FileSaveResult::Problem::readOnly);
    EXPECT_EQ (result.describe(), "the file or its folder is read-only");
    EXPECT_EQ (file.loadFileAsString(), "kept");
    EXPECT_EQ (modeOf (file), 0444);

    // Through a link too.
    const auto link = folder.getChildFile ("link.xml");
    ASSERT_EQ (::symlink ("presets.xml", link.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (FileSaving::replaceContents (link, "lost", 4).problem, FileSaveResult::Problem::readOnly);
    EXPECT_EQ (file.loadFileAsString(), "kept");

    const auto readOnlyFolder = folder.getChildFile ("read-only");
    ASSERT_TRUE (readOnlyFolder.createDirectory());
    ASSERT_EQ (::chmod (readOnlyFolder.getFullPathName().toRawUTF8(), 0555), 0);
    EXPECT_EQ (FileSaving::replaceContents (readOnlyFolder.getChildFile ("new.xml"), "lost", 4).problem, FileSaveResult::Problem::readOnly);
    EXPECT_EQ (namesIn (readOnlyFolder), juce::StringArray());
    ::chmod (readOnlyFolder.getFullPathName().toRawUTF8(), 0755);

    const auto folderInPlace = folder.getChildFile ("folder.xml");
    ASSERT_TRUE (folderInPlace.getChildFile ("inside").create().wasOk());
    EXPECT_EQ (FileSaving::replaceContents (folderInPlace, "lost", 4).problem, FileSaveResult::Problem::notAFile);
    EXPECT_TRUE (folderInPlace.getChildFile ("inside").existsAsFile());

    ::chmod (file.getFullPathName().toRawUTF8(), 0644);
}

// The places a user keeps files on shared machines or through a dotfile manager: the file the system reaches is
// written, whatever the path's links, and nothing is made anywhere else.
TEST (FileSaving, EveryLinkInThePathIsFollowedAsTheSystemFollowsIt)
{
    const LinkedFolders folders (scratchFolder().getChildFile ("layout"));
    ASSERT_TRUE (folders.target().replaceWithText ("before"));
    folders.link ("real/config/later.xml", "../store/later.xml");
    folders.link ("real/config/chain.xml", "../store/hop.xml");
    folders.link ("real/store/hop.xml", "p.xml");

    const struct
    {
        const char* what;
        juce::File path;
        juce::File real;
    } cases[] = {
        { "a relative link in a linked configuration folder", folders.throughConfigLink(), folders.target() },
        { "the same in a home reached through a link", folders.throughHomeLink(), folders.target() },
        { "a chain of relative links", folders.root.getChildFile ("config/chain.xml"), folders.target() },
        { "a dangling relative link in a linked folder", folders.root.getChildFile ("config/later.xml"), folders.real ("real/store/later.xml") },
        { "a new file in a linked folder", folders.root.getChildFile ("home/config/new.xml"), folders.real ("real/config/new.xml") },
        { "a new file in a new folder in a linked one", folders.root.getChildFile ("config/sub/new.xml"), folders.real ("real/config/sub/new.xml") },
    };

    int round = 0;
    for (const auto& c : cases)
    {
        const auto before = folders.paths();
        const auto text = "through " + juce::String (++round);
        const auto result = FileSaving::replaceContents (c.path, text.toRawUTF8(), text.getNumBytesAsUTF8());
        ASSERT_TRUE (result.succeeded()) << c.what << ": " << result.describe();
        EXPECT_EQ (result.file.getFullPathName(), c.real.getFullPathName()) << c.what;
        EXPECT_EQ (c.real.loadFileAsString(), text) << c.what;
        EXPECT_EQ (FileSaving::followLinks (c.path).getFullPathName(), c.real.getFullPathName()) << c.what;
        EXPECT_EQ (SharedFileLock::lockFileFor (c.path).getFullPathName(),
                   c.real.getSiblingFile ("." + c.real.getFileName() + ".lock").getFullPathName()) << c.what;

        // Only the file itself (and the folder it needed) is new.
        const auto made = c.real.getRelativePathFrom (folders.realRoot).toStdString();
        for (const auto& path : folders.paths())
            if (before.count (path) == 0)
                EXPECT_EQ (made.rfind (path, 0), 0u) << c.what << ": " << path << " was made, not only " << made;
    }
}

// The new file of a save is readable by nobody else until it has the old file's permissions: one opened by
// another user in that moment would show it everything written to it later.
TEST (FileSaving, TheNewFileIsPrivateUntilItHasTheOldFilesPermissions)
{
    const auto file = scratchFolder().getChildFile ("presets.xml");
    for (const int mode : { 0600, 0640, 0604, 0644, 0664 })
    {
        ASSERT_TRUE (file.replaceWithText ("old"));
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode), 0);

        int seen = -1;
        const FileSaving::ScopedNewFileWatch watch ([&seen] (const juce::File& made) { seen = modeOf (made); });
        ASSERT_TRUE (FileSaving::replaceContents (file, "new", 3).succeeded());
        EXPECT_EQ (seen & 077, 0) << "made " << octal (seen) << " for a file of " << octal (mode);
        EXPECT_EQ (modeOf (file), mode);
    }
}

namespace
{
constexpr const char* memberScenario = "save-as-a-member-of-the-files-group";
constexpr int memberExitSkipped = 77;
// The made-up user and its two groups a child runs as, when the tests run as root.
constexpr uid_t memberUser = 47301;
constexpr gid_t memberGroups[] = { 47301, 47302 };

// A file of this user given `group` (one this user belongs to, not its own) and 0640, saved: its group and mode
// afterwards, as "group G mode M". `folder` is made and removed.
juce::String saveAFileOfAnotherGroup (const juce::File& folder, gid_t group)
{
    const auto file = folder.getChildFile ("presets.xml");
    if (! folder.createDirectory() || ! file.replaceWithText ("old") || ::chown (file.getFullPathName().toRawUTF8(), (uid_t) -1, group) != 0
        || ::chmod (file.getFullPathName().toRawUTF8(), 0640) != 0)
        return "not set up: " + juce::String (std::strerror (errno));

    const auto result = FileSaving::replaceContents (file, "new", 3);
    struct stat info {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    folder.deleteRecursively();
    if (! result.succeeded())
        return "not saved: " + result.describe();
    return "group " + juce::String ((int) info.st_gid) + " mode " + octal ((int) (info.st_mode & 07777));
}

// Run as root only: the child becomes the made-up user, with its second group.
int becomeAMemberOfTwoGroups()
{
    if (::setgroups (1, &memberGroups[1]) != 0 || ::setgid (memberGroups[0]) != 0 || ::setuid (memberUser) != 0)
    {
        std::cout << "cannot change user: " << std::strerror (errno) << std::endl;
        return memberExitSkipped;
    }
    return 0;
}

int saveAsAMember()
{
    char folder[] = "/tmp/zarvo-member-XXXXXX";
    if (::mkdtemp (folder) == nullptr)
        return 3;
    std::cout << saveAFileOfAnotherGroup (juce::File (folder), memberGroups[1]) << std::endl;
    ::rmdir (folder);
    return 0;
}

const zarvo::test::ScenarioRegistration savingAsAMember (memberScenario, saveAsAMember, zarvo::test::ScenarioDisplay::none,
                                                         becomeAMemberOfTwoGroups);
} // namespace

// A user who shares a file with a group (the band's presets, group-readable) keeps it shared: the new file gets
// the file's group, which any member may give it, not only root.
TEST (FileSaving, AMemberOfTheFilesGroupKeepsItsGroup)
{
    if (::geteuid() == 0)
    {
        const auto run = zarvo::test::runScenario (memberScenario, 60);
        ASSERT_TRUE (run.ended) << run.output;
        ASSERT_NE (run.exitCode, memberExitSkipped) << run.output;
        EXPECT_TRUE (run.output.contains ("group " + juce::String ((int) memberGroups[1]) + " mode 640")) << run.output;
        return;
    }

    // Not root: this user's own second group, where it has one.
    gid_t groups[256];
    const int count = ::getgroups (256, groups);
    for (int i = 0; i < count; ++i)
    {
        if (groups[i] != ::getegid())
        {
            EXPECT_EQ (saveAFileOfAnotherGroup (scratchFolder().getChildFile ("shared"), groups[i]),
                       "group " + juce::String ((int) groups[i]) + " mode 640");
            return;
        }
    }
    GTEST_SKIP() << "this user belongs to no second group, and only root can make one";
}

// A program killed in the middle of a save leaves its hidden new file; the next save of the same file removes it,
// once it holds the file's lock (no other save of the file can be running then), and nothing else.
TEST (FileSaving, TheNextSaveRemovesWhatAKilledSaveOfTheSameFileLeft)
{
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("presets.xml");
    ASSERT_TRUE (file.replaceWithText ("kept"));
    const auto leave = [&folder] (const char* name) { ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("half a save")); };
    for (const auto* name : { ".presets.xml.saving-1a2b3c4d5e6f7a8b", ".presets.xml.saving-FF" })
        leave (name);
    const juce::StringArray kept { ".other.xml.saving-12", ".presets.xml.saving-", ".presets.xml.saving-notes", "presets.xml.saving-12" };
    for (const auto& name : kept)
        leave (name.toRawUTF8());
    ASSERT_TRUE (folder.getChildFile (".presets.xml.saving-abc").createDirectory());

    const auto listed = [] (juce::StringArray names) {
        names.sort (false);
        return names.joinIntoString (" | ");
    };
    auto remaining = kept;
    remaining.addArray ({ ".presets.xml.saving-abc", "presets.xml", ".presets.xml.lock" });

    // Where no lock can be had, another program's save may be writing them.
    {
        const FileSaving::ScopedLockRefusal noLocks (ENOLCK);
        const SharedFileLock lock (file);
        ASSERT_TRUE (lock.isLocked());
        auto all = remaining;
        all.addArray ({ ".presets.xml.saving-1a2b3c4d5e6f7a8b", ".presets.xml.saving-FF" });
        EXPECT_EQ (listed (namesIn (folder)), listed (all));
    }

    // A link to the file is followed: the leftovers lie beside the file itself.
    const auto link = folder.getSiblingFile (folder.getFileName() + "-link.xml");
    link.deleteFile();
    std::filesystem::create_symlink (file.getFullPathName().toStdString(), link.getFullPathName().toStdString());
    {
        const SharedFileLock lock (link);
        ASSERT_TRUE (lock.isLocked());
        ASSERT_TRUE (FileSaving::replaceContents (link, "saved", 5).succeeded());
    }
    EXPECT_EQ (listed (namesIn (folder)), listed (remaining));
    EXPECT_EQ (file.loadFileAsString(), "saved");
    link.deleteFile();
}
