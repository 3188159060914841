/*
 * Tests the cabinet and microphone settings model. The model is built from a CabSim XML
 * description. Its two slots, cab1 and cab2, are changed through setters, and each change reaches
 * registered observers as a notification delivered later on the message thread. The fixture
 * registers a Recorder that logs each notification's observer, slot, type and thread. drain()
 * pumps messages, then returns and clears that log, so each test changes state, drains, and
 * compares against an expected Event list. Other tests cover observer order and removal, queued
 * jobs that outlive an observer or the model, and the saved UserCabSettings XML, including its
 * round trip and range checks.
 */
#include "model/CabMicSettingsModel.h"
#include "support/DescriptionFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <thread>

using zarvo::test::pumpMessages;
using zarvo::test::xml;
using Model = CabMicSettingsModel;
using Type = CabMicSettingsModel::CabModelChangeNotification::NotificationType;

namespace
{
// Three cabinets with 2, 1 and 3 microphones.
const char* const setupText =
    "<CabSim>"
    "<CabSetting name=\"Cab A\">"
    "  <MicSetup name=\"57\" gfxPrefix=\"qx_mic_57_\"><IRFiles>"
    "    <IRFile name=\"a0\"/><IRFile name=\"a1\"/><IRFile name=\"a2\"/><IRFile name=\"a3\"/><IRFile name=\"a4\"/>"
    "    <IRFile name=\"a5\"/></IRFiles></MicSetup>"
    "  <MicSetup name=\"121\" gfxPrefix=\"qx_mic_121_\"><irfiles><IRFile name=\"b0\"/><irfile name=\"skipped\"/>"
    "    <IRFile name=\"b1\"/></irfiles><IRFiles><IRFile name=\"second list\"/></IRFiles></MicSetup>"
    "  <micSetup name=\"wrong case\"/>"
    "</CabSetting>"
    "<CabSetting name=\"Cab B\"><MicSetup/></CabSetting>"
    "<cabSetting name=\"wrong case\"/>"
    "<Other/>"
    "<CabSetting><MicSetup name=\"x\"/><MicSetup name=\"y\"/><MicSetup name=\"z\"/></CabSetting>"
    "</CabSim>";

// One logged notification. Equality compares all four fields, so EXPECT_EQ on vectors checks
// order, slot, type and delivery thread together.
struct Event
{
    // Identifies the receiving Recorder by address only, so several recorders can share one log
    // and still be told apart.
    const void* observer;
    int cab;
    int type;
    // Captured when the callback runs. Expected events from ev() always set it true, so any
    // delivery off the message thread fails the comparison.
    bool onMessageThread;
    bool operator== (const Event& o) const
    {
        return observer == o.observer && cab == o.cab && type == o.type && onMessageThread == o.onMessageThread;
    }
};

// Lets gtest print Events in failure messages; deliveries off the message thread are flagged so
// they stand out.
std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << "{" << e.observer << " cab " << e.cab << " type " << e.type << (e.onMessageThread ? "" : " OFF THREAD") << "}";
}

// Appends to a shared vector, so several recorders writing into one log keep their true call
// order.
struct Recorder : Model::CabModelChangeNotification
{
    explicit Recorder (std::vector<Event>& log) : events (log) {}
    void cabModelChanged (Model::CabIdentifier cab, NotificationType type) override
    {
        events.push_back ({ this, (int) cab, (int) type, juce::MessageManager::getInstance()->isThisTheMessageThread() });
    }
    // The caller owns this vector, so it must outlive the Recorder.
    std::vector<Event>& events;
};

class CabModelTest : public ::testing::Test
{
protected:
    // Members are built in declaration order: model, then events, then recorder. So the recorder
    // binds to an existing vector and is registered before any test body runs. The destructor
    // removes it before the members go away.
    CabModelTest() : model (xml (setupText).get()), recorder (events) { model.addObserver (&recorder); }
    ~CabModelTest() override { model.removeObserver (&recorder); }

    // Notifications are queued rather than sent at once, so without pumping the log would still be
    // empty. Clearing afterwards means each check sees only events caused since the previous
    // drain.
    std::vector<Event> drain()
    {
        pumpMessages (30);
        auto result = events;
        events.clear();
        return result;
    }

    // Expected event for the fixture's own recorder, always on the message thread.
    Event ev (int cab, int type) const { return { &recorder, cab, type, true }; }

    // Checks all four observable parts of one slot at once; the user file defaults to empty.
    void expectSlot (Model::CabIdentifier cab, int state, int cabIndex, int micIndex, const juce::String& file = {}) const
    {
        EXPECT_EQ (model.getCabState (cab), state);
        EXPECT_EQ (model.getCurrentCabIndex (cab), cabIndex);
        EXPECT_EQ (model.getCurrentMicIndex (cab), micIndex);
        EXPECT_EQ (model.getUserIrFile (cab), file);
    }

    // Built from the three-cabinet setup: cabinets 0, 1 and 2 hold 2, 1 and 3 microphones.
    Model model;
    std::vector<Event> events;
    // Declared after events because it holds a reference to it.
    Recorder recorder;
};
} // namespace

// Only the exactly spelled CabSetting and MicSetup elements count, so the lowercase cabSetting,
// micSetup and the Other element add nothing.
TEST (CabModelSetupTest, ReadsCabinetsMicrophonesAndFiles)
{
    const Model model (xml (setupText).get());
    ASSERT_EQ (model.getNumCabs(), 3);
    EXPECT_EQ (model.cabs[0]->name, "Cab A");
    EXPECT_EQ (model.cabs[1]->name, "Cab B");
    // A CabSetting without a name attribute reads as an empty name.
    EXPECT_EQ (model.cabs[2]->name, "");

    const auto& a = model.cabs[0]->mics;
    ASSERT_EQ (a.size(), 2u);
    EXPECT_EQ (a[0]->name, "57");
    EXPECT_EQ (a[0]->gfxPrefix, "qx_mic_57_");
    // Only a0 to a4 are checked, although six files are listed.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (a[0]->irFiles[(size_t) i], "a" + juce::String (i));
    // The test expects b0 and b1 from the lowercase irfiles list, the lowercase irfile entry
    // skipped, and nothing from the second IRFiles list, so index 2 reads empty.
    EXPECT_EQ (a[1]->irFiles[0], "b0");
    EXPECT_EQ (a[1]->irFiles[1], "b1");
    EXPECT_EQ (a[1]->irFiles[2], "");

    // A bare MicSetup still yields one microphone with empty fields.
    ASSERT_EQ (model.cabs[1]->mics.size(), 1u);
    EXPECT_EQ (model.cabs[1]->mics[0]->name, "");
    EXPECT_EQ (model.cabs[1]->mics[0]->gfxPrefix, "");
    EXPECT_EQ (model.cabs[2]->mics.size(), 3u);

    // Both slots start built-in on cabinet 0 with its first microphone.
    for (auto cab : { Model::cab1, Model::cab2 })
    {
        EXPECT_EQ (model.getCabState (cab), Model::builtInCab);
        EXPECT_EQ (model.getCurrentMic (cab), a[0].get());
    }
}

// With a null setup there are no cabinets: the current cabinet and microphone are null, the
// setters change nothing, and the state stays built-in.
TEST (CabModelSetupTest, NoSetupMeansNoCabinets)
{
    Model model (nullptr);
    EXPECT_EQ (model.getNumCabs(), 0);
    EXPECT_EQ (model.getCurrentCab (Model::cab1), nullptr);
    EXPECT_EQ (model.getCurrentMic (Model::cab1), nullptr);
    model.setCabIndex (Model::cab1, 0);
    model.setCurrentMicIndex (Model::cab1, 1);
    EXPECT_EQ (model.getCabState (Model::cab1), Model::builtInCab);
}

TEST_F (CabModelTest, SetCabIndexTruthTable)
{
    // Built-in, same cabinet: nothing.
    model.setCabIndex (Model::cab1, 0);
    // Suppressed only because the slot is already built-in on cabinet 0; the bypassed case below
    // shows the same index does send.
    EXPECT_TRUE (drain().empty());

    // Out of range: nothing.
    for (int bad : { -1, 3, 100 })
        model.setCabIndex (Model::cab1, bad);
    EXPECT_TRUE (drain().empty());
    expectSlot (Model::cab1, Model::builtInCab, 0, 0);

    // Bypassed, same cabinet again: back to built-in with cabChanged.
    model.setBypassed (Model::cab1);
    // Bypassing sends bypassed, and choosing the same cabinet then leaves bypass with cabChanged,
    // not a silent no-op.
    EXPECT_EQ (drain(), std::vector<Event> { ev (0, Type::bypassed) });
    model.setCabIndex (Model::cab1, 0);
    EXPECT_EQ (drain(), std::vector<Event> { ev (0, Type::cabChanged) });
    expectSlot (Model::cab1, Model::builtInCab, 0, 0);

    // A different cabinet keeps the microphone it has...
    model.setCurrentMicIndex (Model::cab2, 1);
    model.setCabIndex (Model::cab2, 2);
    // Cabinet 2 has three microphones, so microphone 1 survives the switch and only cabChanged
    // follows the earlier micChanged.
    EXPECT_EQ (drain(), (std::vector<Event> { ev (1, Type::micChanged), ev (1, Type::cabChanged) }));
    expectSlot (Model::cab2, Model::builtInCab, 2, 1);
    // ...and falls back to the first when the cabinet has no such microphone.
    model.setCabIndex (Model::cab2, 1);
    EXPECT_EQ (drain(), std::vector<Event> { ev (1, Type::cabChanged) });
    expectSlot (Model::cab2, Model::builtInCab, 1, 0);

    // From the user state, the same cabinet switches back too.
    model.setUserIrFile (Model::cab1, "/tmp/mine.wav");
    model.setCabIndex (Model::cab1, 0);
    EXPECT_EQ (drain(), (std::vector<Event> { ev (0, Type::userIrChanged), ev (0, Type::cabChanged) }));
    // Leaving the user state keeps the stored file path, so it can be selected again later.
    expectSlot (Model::cab1, Model::builtInCab, 0, 0, "/tmp/mine.wav");
}

TEST_F (CabModelTest, SetCurrentMicIndexTruthTable)
{
    model.setCurrentMicIndex (Model::cab1, 0); // same
    // Index 2 is one past the last of cabinet 0's two microphones.
    for (int bad : { -1, 2, 9 })              // cabinet 0 has two microphones
        model.setCurrentMicIndex (Model::cab1, bad);
    EXPECT_TRUE (drain().empty());

    model.setCurrentMicIndex (Model::cab1, 1);
    EXPECT_EQ (drain(), std::vector<Event> { ev (0, Type::micChanged) });
    expectSlot (Model::cab1, Model::builtInCab, 0, 1);

    // A different microphone while playing a user file: built-in again, only micChanged.
    model.setUserIrFile (Model::cab1, "/tmp/user.wav");
    drain();
    // Picking a different microphone while a user file plays returns the slot to built-in but
    // sends only micChanged. The file path is kept.
    model.setCurrentMicIndex (Model::cab1, 0);
    EXPECT_EQ (drain(), std::vector<Event> { ev (0, Type::micChanged) });
    expectSlot (Model::cab1, Model::builtInCab, 0, 0, "/tmp/user.wav");

    // The same microphone while bypassed: nothing.
    model.setBypassed (Model::cab1);
    drain();
    // Unlike setCabIndex, the same microphone index does not leave bypass.
    model.setCurrentMicIndex (Model::cab1, 0);
    EXPECT_TRUE (drain().empty());
    EXPECT_EQ (model.getCabState (Model::cab1), Model::bypass);
}

TEST_F (CabModelTest, UserFileBypassAndSelect)
{
    // Never had a user file: nothing.
    model.selectUserIr (Model::cab2);
    EXPECT_TRUE (drain().empty());

    model.setBypassed (Model::cab2);
    model.setBypassed (Model::cab2); // again: sent again
    EXPECT_EQ (drain(), (std::vector<Event> { ev (1, Type::bypassed), ev (1, Type::bypassed) }));

    model.setUserIrFile (Model::cab2, "/music/ir.wav");
    EXPECT_EQ (drain(), std::vector<Event> { ev (1, Type::userIrChanged) });
    // Setting a file switches the slot to the user state and leaves the cabinet and microphone
    // indexes as they were.
    expectSlot (Model::cab2, Model::userIr, 0, 0, "/music/ir.wav");

    // An empty path bypasses and keeps the file, so selecting brings it back.
    model.setUserIrFile (Model::cab2, {});
    EXPECT_EQ (drain(), std::vector<Event> { ev (1, Type::bypassed) });
    expectSlot (Model::cab2, Model::bypass, 0, 0, "/music/ir.wav");
    model.selectUserIr (Model::cab2);
    EXPECT_EQ (drain(), std::vector<Event> { ev (1, Type::userIrChanged) });
    expectSlot (Model::cab2, Model::userIr, 0, 0, "/music/ir.wav");

    // Slot 0 was never touched.
    expectSlot (Model::cab1, Model::builtInCab, 0, 0);
}

// The fixture recorder is removed first so only first, second and third log. The expected list
// shows each change reaching every registered entry, in the order added, before the next change's
// notifications.
TEST_F (CabModelTest, ObserversInRegistrationOrderAndRemoval)
{
    std::vector<Event> log;
    Recorder second (log), third (log);
    Recorder first (log);
    model.removeObserver (&recorder);
    model.addObserver (&first);
    model.addObserver (&second);
    model.addObserver (&third);
    // Because second is registered twice, it receives each notification twice, in both of its
    // positions.
    model.addObserver (&second); // no duplicate check: called twice

    model.setBypassed (Model::cab1);
    model.setCurrentMicIndex (Model::cab2, 1);
    pumpMessages (30);
    const std::vector<Event> expected {
        { &first, 0, Type::bypassed, true },  { &second, 0, Type::bypassed, true },  { &third, 0, Type::bypassed, true },
        { &second, 0, Type::bypassed, true }, { &first, 1, Type::micChanged, true }, { &second, 1, Type::micChanged, true },
        { &third, 1, Type::micChanged, true }, { &second, 1, Type::micChanged, true },
    };
    EXPECT_EQ (log, expected);
    log.clear();

    // removeObserver takes every entry of the pointer.
    model.removeObserver (&second);
    model.setBypassed (Model::cab1);
    pumpMessages (30);
    EXPECT_EQ (log, (std::vector<Event> { { &first, 0, Type::bypassed, true }, { &third, 0, Type::bypassed, true } }));
    model.removeObserver (&first);
    model.removeObserver (&third);
}

// The job is queued while gone is registered, but gone is removed and destroyed before it runs.
// The test expects gone to get nothing while the fixture recorder still gets its bypassed event.
TEST_F (CabModelTest, JobsDoNotReachObserversRemovedBeforeTheyRan)
{
    std::vector<Event> log;
    {
        auto gone = std::make_unique<Recorder> (log);
        model.addObserver (gone.get());
        model.setBypassed (Model::cab1);
        model.removeObserver (gone.get());
    } // destroyed with its jobs still queued
    pumpMessages (30);
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (events, std::vector<Event> { ev (0, Type::bypassed) });
}

// Both changes are queued, then the model is destroyed before any pumping; the observer must
// receive nothing.
TEST (CabModelSetupTest, JobsDoNotOutliveTheModel)
{
    std::vector<Event> log;
    Recorder observer (log);
    {
        Model model (xml (setupText).get());
        model.addObserver (&observer);
        model.setBypassed (Model::cab1);
        model.setCabIndex (Model::cab2, 1);
    }
    pumpMessages (30);
    EXPECT_TRUE (log.empty());
}

// Saved cabState 2 for cabId 1 reads as bypass. Both notifications are expected on the message
// thread and in call order: slot 1 first, then slot 0's user file.
TEST_F (CabModelTest, CrossThreadChangesArriveOnTheMessageThread)
{
    auto saved = xml ("<UserCabSettings><CabSetting cabState=\"2\" cabId=\"1\"/></UserCabSettings>");
    // The thread is joined before drain() so both changes are queued by the time messages are
    // pumped.
    std::thread host ([this, &saved]
    {
        model.readUserCabSettings (saved.get());
        model.setUserIrFile (Model::cab1, "/x.wav");
    });
    host.join();
    EXPECT_EQ (drain(), (std::vector<Event> { ev (1, Type::bypassed), ev (0, Type::userIrChanged) }));
}

// Pins the exact text, including attribute order and cabId 0 and 1 for the two slots. State values
// 0, 1 and 2 stand for built-in, user file and bypass, as the other tests show.
TEST_F (CabModelTest, WriteUserCabSettingsExactForm)
{
    auto initial = model.writeUserCabSettings();
    EXPECT_EQ (initial->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<UserCabSettings>"
               "<CabSetting currentMicIndex=\"0\" cabState=\"0\" userIRFile=\"\" currentCabIndex=\"0\" cabId=\"0\"/>"
               "<CabSetting currentMicIndex=\"0\" cabState=\"0\" userIRFile=\"\" currentCabIndex=\"0\" cabId=\"1\"/>"
               "</UserCabSettings>");

    // Cabinet 2 has three microphones, so microphone index 2 is valid here.
    model.setCabIndex (Model::cab1, 2);
    model.setCurrentMicIndex (Model::cab1, 2);
    // Spaces and quotes in the path check that the attribute text is escaped and read back intact.
    model.setUserIrFile (Model::cab2, "/home/u/My IR \"1\".wav");
    auto written = model.writeUserCabSettings();
    const auto* slot0 = written->getFirstChildElement();
    const auto* slot1 = slot0->getNextElement();
    const char* names[] = { "currentMicIndex", "cabState", "userIRFile", "currentCabIndex", "cabId" };
    ASSERT_EQ (slot0->getNumAttributes(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (slot0->getAttributeName (i), names[i]);
    EXPECT_EQ (slot0->getStringAttribute ("currentMicIndex"), "2");
    EXPECT_EQ (slot0->getStringAttribute ("currentCabIndex"), "2");
    EXPECT_EQ (slot1->getStringAttribute ("cabState"), "1");
    EXPECT_EQ (slot1->getStringAttribute ("userIRFile"), "/home/u/My IR \"1\".wav");
    drain();

    // Round trip through text into a fresh model.
    Model copy (xml (setupText).get());
    const auto text = written->toString();
    copy.readUserCabSettings (xml (text).get());
    // Passing false to isEquivalentTo makes attribute order count, so the copy must write the same
    // order too.
    EXPECT_TRUE (copy.writeUserCabSettings()->isEquivalentTo (written.get(), false));
    EXPECT_EQ (copy.getCurrentMic (Model::cab1), copy.cabs[2]->mics[2].get());
    EXPECT_EQ (copy.getUserIrFile (Model::cab2), "/home/u/My IR \"1\".wav");
    pumpMessages (30);
}

TEST_F (CabModelTest, ReadUserCabSettingsNotifications)
{
    const char* text = "<UserCabSettings>"
                       "<CabSetting currentMicIndex=\"1\" cabState=\"0\" userIRFile=\"\" currentCabIndex=\"0\" cabId=\"1\"/>"
                       "<CabSetting currentMicIndex=\"0\" cabState=\"1\" userIRFile=\"\" currentCabIndex=\"0\" cabId=\"0\"/>"
                       "</UserCabSettings>";
    model.readUserCabSettings (xml (text).get());
    // Entries are applied in document order, so slot 1 comes first. A built-in entry sends
    // cabChanged and micChanged even when the cabinet index is unchanged, and a user entry sends
    // userIrChanged.
    EXPECT_EQ (drain(), (std::vector<Event> { ev (1, Type::cabChanged), ev (1, Type::micChanged), ev (0, Type::userIrChanged) }));
    expectSlot (Model::cab2, Model::builtInCab, 0, 1);
    expectSlot (Model::cab1, Model::userIr, 0, 0); // state 1 with an empty file is taken as it stands
}

TEST_F (CabModelTest, ReadUserCabSettingsFindsTheFirstAmongSiblings)
{
    auto state = xml ("<ZarvoV2021.1><PARAM id=\"x\"/><usercabsettings><CabSetting cabId=\"1\" cabState=\"2\"/></usercabsettings>"
                      "<UserCabSettings><CabSetting cabId=\"0\" cabState=\"2\"/></UserCabSettings></ZarvoV2021.1>");
    // The search starts at the given element and moves through its following siblings. The test
    // expects the lowercase usercabsettings to match first, so only slot 1 is bypassed.
    model.readUserCabSettings (state->getFirstChildElement());
    EXPECT_EQ (drain(), std::vector<Event> { ev (1, Type::bypassed) });
    expectSlot (Model::cab1, Model::builtInCab, 0, 0); // only the cabId 1 entry: slot 0 untouched

    // Starting after it finds the second; starting with nothing finds nothing.
    model.readUserCabSettings (state->getChildElement (2));
    EXPECT_EQ (drain(), std::vector<Event> { ev (0, Type::bypassed) });
    // A null start and an element with no matching sibling both read nothing.
    model.readUserCabSettings (nullptr);
    model.readUserCabSettings (xml ("<Other/>").get());
    EXPECT_TRUE (drain().empty());
}

// Each case first stores a user file in slot 0, so the check shows that the read overwrites it.
// States 7 and -1 lie outside 0 to 2 and read as bypass. Non-numeric "abc" reads as built-in.
// Cabinet indexes outside 0 to 2, including the overflowing one, fall back to 0. Microphone 1 on
// cabinet 1 falls back to 0 because that cabinet has one microphone.
TEST_F (CabModelTest, HostileSavedValuesAreRangeChecked)
{
    const struct
    {
        const char* attributes;
        int state, cabIndex, micIndex;
        std::vector<int> notifications;
    } cases[] = {
        { "cabState=\"7\"", Model::bypass, 0, 0, { Type::bypassed } },
        { "cabState=\"-1\"", Model::bypass, 0, 0, { Type::bypassed } },
        { "cabState=\"abc\"", Model::builtInCab, 0, 0, { Type::cabChanged, Type::micChanged } },
        { "currentCabIndex=\"3\"", Model::builtInCab, 0, 0, { Type::cabChanged, Type::micChanged } },
        { "currentCabIndex=\"-2\"", Model::builtInCab, 0, 0, { Type::cabChanged, Type::micChanged } },
        { "currentCabIndex=\"99999999999999\"", Model::builtInCab, 0, 0, { Type::cabChanged, Type::micChanged } },
        { "currentCabIndex=\"2\" currentMicIndex=\"2\"", Model::builtInCab, 2, 2, { Type::cabChanged, Type::micChanged } },
        { "currentCabIndex=\"1\" currentMicIndex=\"1\"", Model::builtInCab, 1, 0, { Type::cabChanged, Type::micChanged } },
        { "currentMicIndex=\"-1\"", Model::builtInCab, 0, 0, { Type::cabChanged, Type::micChanged } },
        { "currentMicIndex=\"2\" cabState=\"2\"", Model::bypass, 0, 0, { Type::bypassed } },
        { "", Model::builtInCab, 0, 0, { Type::cabChanged, Type::micChanged } },
    };
    for (const auto& c : cases)
    {
        model.setUserIrFile (Model::cab1, "/before.wav");
        drain();
        model.readUserCabSettings (xml (juce::String ("<UserCabSettings><CabSetting cabId=\"0\" ") + c.attributes
                                        + "/></UserCabSettings>").get());
        EXPECT_EQ (model.getCabState (Model::cab1), c.state) << c.attributes;
        EXPECT_EQ (model.getCurrentCabIndex (Model::cab1), c.cabIndex) << c.attributes;
        EXPECT_EQ (model.getCurrentMicIndex (Model::cab1), c.micIndex) << c.attributes;
        EXPECT_EQ (model.getUserIrFile (Model::cab1), "") << c.attributes; // missing userIRFile reads empty
        std::vector<Event> expected;
        for (int type : c.notifications)
            expected.push_back (ev (0, type));
        EXPECT_EQ (drain(), expected) << c.attributes;
        // Whatever values are read, the slot still ends on a real microphone.
        EXPECT_NE (model.getCurrentMic (Model::cab1), nullptr);
    }

    // Entries for slots that do not exist are skipped.
    for (const char* id : { "2", "-1", "x1" })
    {
        // cabId 2 and -1 name no slot, so those entries are dropped without any notification.
        model.readUserCabSettings (xml (juce::String ("<UserCabSettings><CabSetting cabId=\"") + id
                                        + "\" cabState=\"2\"/></UserCabSettings>").get());
        const auto got = drain();
        if (juce::String (id) == "x1") // atoi gives 0
            EXPECT_EQ (got, std::vector<Event> { ev (0, Type::bypassed) });
        else
            EXPECT_TRUE (got.empty()) << id;
    }

    // Other children and a CabSetting in another letter case are skipped.
    model.readUserCabSettings (xml ("<UserCabSettings><cabsetting cabId=\"1\" cabState=\"2\"/><Junk/>text</UserCabSettings>").get());
    // The lowercase cabsetting child, the Junk element and the text node are all skipped, so
    // nothing is sent.
    EXPECT_TRUE (drain().empty());
}
