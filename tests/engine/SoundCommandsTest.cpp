/*
 * Drives the puppetSound, sound and soundBusy commands against a recorder that stands in for the
 * audio service, and compares the requests it receives as lines of text, in order. Each test calls
 * playCommands() first, then makes an AudioRecorder, then issues commands through call() or, in
 * one test, a script. Samples loaded by playFile are held per channel in loadedWaves(), and the
 * score's claim on channels 1 and 2 sits in stage().scoreSounds; both outlast a single command, so
 * the tests check them next to the calls.
 */
#include "engine/SoundCommands.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "base/Session.h"
#include "base/Text.h"
#include "engine/EngineCommandTestSupport.h"
#include "engine/MemberRefs.h"
#include "lingo/Literal.h"
#include "lingo/Runtime.h"
#include "lingo/ValueOps.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank::playbacktest {
namespace {

using Calls = std::vector<std::string>;

// Records every call of the sound channels; WAV files load when their path is in `files`.
struct AudioRecorder {
    // One list for all hooks, so the order between loading, stopping and playing can be compared
    // and not just the set of calls.
    Calls calls;
    std::set<std::string> files;
    // Borrowed pointers, used for comparing addresses only: a sample may be gone once its channel
    // takes another file.
    std::vector<const SoundSample*> played;

    // The hooks capture this, so the recorder has to stay in place while commands run. A new
    // recorder replaces all six hooks and starts with an empty list.
    AudioRecorder() {
        AudioService& audio = engineServices().audio;
        audio.playMemberSound = [this](int32_t channel, int32_t castLib, int32_t member) {
            calls.push_back(formatText("play %d %d:%d", channel, castLib, member));
        };
        audio.playSample = [this](int32_t channel, const SoundSample& sample) {
            calls.push_back(formatText("sample %d", channel));
            played.push_back(&sample);
        };
        audio.stopChannel = [this](int32_t channel) { calls.push_back(formatText("stop %d", channel)); };
        audio.fadeOutChannel = [this](int32_t channel, int32_t milliseconds) {
            calls.push_back(formatText("fade %d %d", channel, milliseconds));
        };
        audio.isChannelBusy = [this](int32_t channel) {
            calls.push_back(formatText("busy %d", channel));
            // Channel 5 alone reports busy, which gives soundBusy both a true and a false answer
            // to pass on.
            return channel == 5;
        };
        audio.loadWaveFile = [this](const std::string& path) {
            // The path is noted before the lookup, so attempts that fail show up in the list as
            // well.
            calls.push_back("load " + path);
            // An empty pointer is how this hook tells the command that the file did not load.
            return files.count(path) ? std::make_unique<SoundSample>() : std::unique_ptr<SoundSample>();
        };
    }
};

class SoundCommandsTest : public CommandTest {
  protected:
    // The separator is a backslash because the result is compared as text with the path the
    // command builds.
    std::string gameFile(const char* name) { return stage().gameFolder + "\\" + name; }
};

TEST_F(SoundCommandsTest, ScriptsReachTheSoundChannels) {
    playCommands();
    AudioRecorder audio;
    // Only the copy in the game folder can be loaded. The path the script gives,
    // C:\GAME\click.wav, therefore fails first and the command goes on to the bare file name in
    // the game folder.
    audio.files.insert(gameFile("click.wav"));
    const std::string beep = formatText("1:%d", memberNumber("beep"));
    runCommandText("soundCommands");
    EXPECT_EQ(audio.calls, (Calls{"play 1 " + beep, "play 2 " + beep, "stop 2", "stop 1", "stop 3",
                                  "fade 2 1000", "fade 4 2000", "load C:\\GAME\\click.wav",
                                  "load " + gameFile("click.wav"), "stop 5", "sample 5", "busy 5"}));
    EXPECT_EQ(notes(), Calls{"busy1"});
    ASSERT_EQ(audio.played.size(), 1u);
    // The channel plays the very object that loadedWaves() holds, not a copy, so that holder has
    // to keep it for as long as the channel may play it.
    EXPECT_EQ(audio.played[0], loadedWaves().byChannel[5].get());
}

// The number of arguments picks the form: none stops channel 1, one is a sound for channel 1, and
// from two on the first is the channel.
TEST_F(SoundCommandsTest, PuppetSoundForms) {
    playCommands();
    const int32_t beep = memberNumber("beep");
    const std::string played = formatText("1:%d", beep);
    struct Case {
        const char* what;
        std::vector<LingoValue> arguments;
        Calls calls;
    };
    // Integer 0 and void are requests to stop, while a name that leads to a bitmap or to no member
    // makes no call at all, so whatever the channel is playing goes on.
    const Case cases[] = {
        {"no argument stops channel 1", {}, {"stop 1"}},
        {"one argument plays on channel 1", {text("beep")}, {"play 1 " + played}},
        {"channel and sound", {integer(2), text("BEEP")}, {"play 2 " + played}},
        {"a member reference", {integer(4), LingoValue::memberRef(1, beep)}, {"play 4 " + played}},
        {"surplus arguments are ignored", {integer(6), text("beep"), integer(9)}, {"play 6 " + played}},
        {"integer 0 stops", {integer(3), integer(0)}, {"stop 3"}},
        {"void stops", {integer(3), LingoValue()}, {"stop 3"}},
        {"a bitmap changes nothing", {integer(4), text("low")}, {}},
        {"a missing member changes nothing", {integer(4), text("nothing here")}, {}},
    };
    for (const Case& c : cases) {
        // Made inside the loop so that each case is compared with its own calls only.
        AudioRecorder audio;
        call("puppetSound", c.arguments);
        EXPECT_EQ(audio.calls, c.calls) << c.what;
    }
}

// A puppetSound on channel 1 or 2 clears startedByScore for that channel alone. The array counts
// from 0, so channel 1 is scoreSounds[0].
TEST_F(SoundCommandsTest, PuppetSoundTakesChannelsOneAndTwoFromTheScore) {
    playCommands();
    AudioRecorder audio;
    for (int32_t channel : {1, 2}) {
        stage().scoreSounds = {};
        // Both flags are raised before the call, so a command that cleared the wrong one, or both,
        // would be noticed.
        stage().scoreSounds[0].startedByScore = stage().scoreSounds[1].startedByScore = true;
        call("puppetSound", {integer(channel), text("beep")});
        EXPECT_FALSE(stage().scoreSounds[size_t(channel - 1)].startedByScore) << channel;
        // The index 2 - channel is the other channel: 1 for channel 1 and 0 for channel 2.
        EXPECT_TRUE(stage().scoreSounds[size_t(2 - channel)].startedByScore) << channel;
    }
    stage().scoreSounds[0].startedByScore = stage().scoreSounds[1].startedByScore = true;
    // Stopping channel 3 must not touch the flags of the two score channels.
    call("puppetSound", {integer(3), integer(0)});
    EXPECT_TRUE(stage().scoreSounds[0].startedByScore);
    EXPECT_TRUE(stage().scoreSounds[1].startedByScore);
}

// Fade lengths are given in ticks of 1/60 second and reach the audio service in milliseconds: 120
// ticks become 2000. Without a length the expected times equal 15 frames at the current tempo, so
// 1000 ms at tempo 15 and 500 ms at tempo 30.
TEST_F(SoundCommandsTest, StopAndFadeOutForms) {
    playCommands();
    struct Case {
        const char* what;
        int32_t tempo;
        std::vector<LingoValue> arguments;
        Calls calls;
    };
    // INT32_MAX ticks would be about 35.8 billion milliseconds, more than an int32_t holds, so the
    // result is held at INT32_MAX. A length of 0 is a real value and does not fall back to the
    // default.
    const Case cases[] = {
        {"stop", 15, {symbol("stop"), integer(3)}, {"stop 3"}},
        {"symbols ignore case", 15, {symbol("STOP"), integer(3)}, {"stop 3"}},
        {"fade at tempo 15 lasts 60 ticks", 15, {symbol("fadeOut"), integer(2)}, {"fade 2 1000"}},
        {"tempo 0 counts as 15", 0, {symbol("fadeOut"), integer(2)}, {"fade 2 1000"}},
        {"fade at tempo 30", 30, {symbol("fadeOut"), integer(2)}, {"fade 2 500"}},
        {"fade over given ticks", 15, {symbol("fadeOut"), integer(4), integer(120)}, {"fade 4 2000"}},
        {"fade over 0 ticks", 15, {symbol("fadeOut"), integer(4), integer(0)}, {"fade 4 0"}},
        {"a huge fade stays in range",
         15,
         {symbol("fadeOut"), integer(4), integer(INT32_MAX)},
         {formatText("fade 4 %d", INT32_MAX)}},
        {"a text is not a command", 15, {text("stop"), integer(3)}, {}},
        {"unknown command", 15, {symbol("rewind"), integer(3)}, {}},
        {"no arguments", 15, {}, {}},
    };
    for (const Case& c : cases) {
        AudioRecorder audio;
        // Set before the call, since a fade without a length takes its duration from the tempo of
        // the current context.
        stageContext().tempo = c.tempo;
        call("sound", c.arguments);
        EXPECT_EQ(audio.calls, c.calls) << c.what;
    }
}

// The name is first tried exactly as given. If that fails, the part after the last backslash,
// slash or colon is looked up in the folders, so Mac:snd:saved.wav becomes saved.wav.
TEST_F(SoundCommandsTest, PlayFileLooksInTheSaveFolderThenTheGameFolder) {
    TempFolder save;
    // The content does not matter: the recorder answers the loads, and the files only have to
    // exist on disk for the choice of folder.
    save.write("saved.wav", "x");
    save.write("click.wav", "x");
    playCommands();
    session().saveFolder = save.path();
    const std::string inSave = save.path() + "\\";
    struct Case {
        const char* name;
        // Paths the recorder will load. This is separate from what exists on disk, which decides
        // the folder that is tried second.
        std::set<std::string> loadable;
        Calls loads;
    };
    const Case cases[] = {
        {"D:\\x\\ding.wav", {"D:\\x\\ding.wav"}, {"load D:\\x\\ding.wav"}},
        // The save folder's copy wins over the game folder's.
        {"D:\\x\\click.wav",
         {inSave + "click.wav"},
         {"load D:\\x\\click.wav", "load " + inSave + "click.wav"}},
        {"Mac:snd:saved.wav",
         {inSave + "saved.wav"},
         {"load Mac:snd:saved.wav", "load " + inSave + "saved.wav"}},
        // Found in neither folder: the save folder's name is tried.
        {"a/b/ding.wav", {inSave + "ding.wav"}, {"load a/b/ding.wav", "load " + inSave + "ding.wav"}},
    };
    for (const Case& c : cases) {
        AudioRecorder audio;
        audio.files = c.loadable;
        call("sound", {symbol("playFile"), integer(1), text(c.name)});
        const Calls expected = [&] {
            Calls calls = c.loads;
            // The channel is stopped only after a load has succeeded, and before the new sample
            // starts.
            calls.insert(calls.end(), {"stop 1", "sample 1"});
            return calls;
        }();
        EXPECT_EQ(audio.calls, expected) << c.name;
    }

    // With the save folder's copy gone, the second attempt moves to the game folder. The new
    // recorder loads nothing, so the list ends after the two attempts.
    std::filesystem::remove(save.path() + "/click.wav");
    AudioRecorder audio;
    LogCapture log;
    call("sound", {symbol("playFile"), integer(1), text("X:\\click.wav")});
    EXPECT_EQ(audio.calls, (Calls{"load X:\\click.wav", "load " + gameFile("click.wav")}));
}

TEST_F(SoundCommandsTest, AFileThatDoesNotLoadIsReported) {
    playCommands();
    // A folder that holds no files, so no copy can turn up there.
    session().saveFolder = "/nowhere";
    // The second row leaves out the file name; it still goes through both attempts and is reported
    // in the log like an unknown file.
    for (const auto& [arguments, name] :
         {std::pair{std::vector<LingoValue>{symbol("playFile"), integer(2), text("gone.wav")}, "gone.wav"},
          std::pair{std::vector<LingoValue>{symbol("playFile"), integer(2)}, ""}}) {
        AudioRecorder audio;
        LogCapture log;
        call("sound", arguments);
        EXPECT_EQ(audio.calls.size(), 2u) << name;  // the two loads; nothing stops or plays
        EXPECT_NE(log.text().find(formatText("sound playFile: %s niet te laden", name)), std::string::npos)
            << log.text();
    }
}

// Channel 9 does not stop the load, but afterwards there is no stop, no sample and no slot that
// keeps the file. One load is enough because the name as given succeeds.
TEST_F(SoundCommandsTest, PlayFileOnChannel9LoadsTheFileAndPlaysNothing) {
    playCommands();
    AudioRecorder audio;
    audio.files.insert("ding.wav");
    call("sound", {symbol("playFile"), integer(9), text("ding.wav")});
    EXPECT_EQ(audio.calls, Calls{"load ding.wav"});
    for (const auto& held : loadedWaves().byChannel)
        EXPECT_EQ(held, nullptr);
}

// Loading comes before stopping, and stopping before the old sample is replaced, so a channel is
// never left playing a sample that has been released.
TEST_F(SoundCommandsTest, EachChannelKeepsTheFileItPlaysUntilTheNext) {
    playCommands();
    AudioRecorder audio;
    audio.files = {"one.wav", "two.wav"};
    // Index 1 is channel 2: playFile takes the channel from the score just as puppetSound does.
    stage().scoreSounds[1].startedByScore = true;
    call("sound", {symbol("playFile"), integer(2), text("one.wav")});
    call("sound", {symbol("playFile"), integer(3), text("two.wav")});
    call("sound", {symbol("playFile"), integer(2), text("two.wav")});
    EXPECT_FALSE(stage().scoreSounds[1].startedByScore);
    EXPECT_EQ(audio.calls, (Calls{"load one.wav", "stop 2", "sample 2", "load two.wav", "stop 3", "sample 3",
                                  "load two.wav", "stop 2", "sample 2"}));
    ASSERT_EQ(audio.played.size(), 3u);
    // The samples were played in the order one.wav on 2, two.wav on 3, two.wav on 2. Channel 2 now
    // holds the third and channel 3 still the second: the same file is loaded anew for each
    // channel.
    EXPECT_EQ(loadedWaves().byChannel[2].get(), audio.played[2]);
    EXPECT_EQ(loadedWaves().byChannel[3].get(), audio.played[1]);

    audio.calls.clear();
    // The reset stops just the channels that hold a loaded file, here 2 and 3, and then lets go of
    // the samples.
    resetEngineLayer();
    EXPECT_EQ(audio.calls, (Calls{"stop 2", "stop 3"}));
    EXPECT_EQ(loadedWaves().byChannel[2], nullptr);
}

// The channel is converted to an integer, so the text 5 works like the number. A missing argument
// is passed on as channel 0 and not refused.
TEST_F(SoundCommandsTest, SoundBusyAsksTheChannel) {
    playCommands();
    AudioRecorder audio;
    EXPECT_EQ(toInteger(call("soundBusy", {integer(5)})), 1);
    EXPECT_EQ(toInteger(call("soundBusy", {text("5")})), 1);
    EXPECT_EQ(toInteger(call("soundBusy", {integer(4)})), 0);
    EXPECT_EQ(toInteger(call("soundBusy")), 0);
    EXPECT_EQ(audio.calls, (Calls{"busy 5", "busy 5", "busy 4", "busy 0"}));
    // A script that waits for a sound waits for time: its loop may run on.
    lingoRuntime().runawayWork = 7;
    // The query itself sets the counter back, from 7 to 0, whatever the answer.
    call("soundBusy", {integer(5)});
    EXPECT_EQ(lingoRuntime().runawayWork, 0);
}

}  // namespace
}  // namespace tovrank::playbacktest
