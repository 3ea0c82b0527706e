// The save/load dialog's logic without a window, and the slot names in TRALUM.INI.
#include <functional>
#include <string>
#include <vector>

#include "XObjectTestSupport.h"
#include "base/Files.h"
#include "extensions/SaveLoadDialog.h"
#include "lingo/ValueOps.h"
#include "platform/Platform.h"
#include "support/FileSizeLimit.h"

namespace tovrank::xobjecttest {
namespace {

// Drives the save/load dialog in two layers. The first tests build the dialog model directly, with
// a callback that records writes, and check selection, editing, accepting and cancelling. The
// later ones call runSaveLoadDialog against a real TRALUM.INI, with hooks in place of the window
// and the warning box. A dialog ends with the chosen slot's number, or 0 when it is cancelled or
// the name cannot be written. Slots are numbered from 1 in files and results, but from 0 in
// selections and name arrays.
SlotNames namesWith(std::initializer_list<std::pair<int, const char*>> used) {
    SlotNames names;
    for (const auto& [slot, name] : used)
        names[size_t(slot - 1)] = name;
    return names;
}

// One call of the write callback, with the slot number counted from 1.
struct Written {
    int32_t slot = 0;
    std::string name;
};

class SaveLoadDialogModelTest : public ::testing::Test {
  protected:
    // Builds a model whose write callback notes the call before it answers, so a write that is
    // made to fail is recorded as well. The callback refers to the fixture, which therefore has to
    // outlive the model.
    SaveLoadDialog dialog(bool loading, bool dutch, SlotNames names, bool writeSucceeds = true) {
        return SaveLoadDialog(loading, dutch, std::move(names),
                              [this, writeSucceeds](int32_t slot, const std::string& name) {
                                  written_.push_back({slot, name});
                                  return writeSucceeds;
                              });
    }
    // Goes through uint8_t because char may be signed: a byte such as 0xE9 would otherwise arrive
    // as a negative number and be refused.
    static void typeText(SaveLoadDialog& model, const std::string& text) {
        for (char c : text)
            model.typeCharacter(uint8_t(c));
    }
    // Each takeBeep uses up one pending beep, so this counts them and leaves none for the next
    // check.
    static int beepsOf(SaveLoadDialog& model) {
        int beeps = 0;
        while (model.takeBeep())
            ++beeps;
        return beeps;
    }

    std::vector<Written> written_;
};

TEST_F(SaveLoadDialogModelTest, TextsFollowTheInterfaceLanguage) {
    const struct {
        bool loading, dutch;
        const char *title, *accept, *cancel, *empty;
    } cases[] = {
        {true, true, "Spel laden", "Laden", "Annuleren", "(leeg)"},
        {false, true, "Spel opslaan", "Opslaan", "Annuleren", "(leeg)"},
        {true, false, "Load game", "Load", "Cancel", "(empty)"},
        {false, false, "Save game", "Save", "Cancel", "(empty)"},
    };
    for (const auto& c : cases) {
        SaveLoadDialog model = dialog(c.loading, c.dutch, namesWith({{2, "Bij de molen"}}));
        EXPECT_EQ(model.texts().title, c.title);
        EXPECT_EQ(model.texts().acceptButton, c.accept);
        EXPECT_EQ(model.texts().cancelButton, c.cancel);
        EXPECT_EQ(model.texts().nameLabel, c.dutch ? "Naam:" : "Name:");
        // A line shows the slot number, a tab and the name or the word for empty. Index 0 is slot
        // 1 and index 15 is slot 16, the last one.
        EXPECT_EQ(model.slotLine(0), std::string("1.\t") + c.empty);
        EXPECT_EQ(model.slotLine(1), "2.\tBij de molen");
        EXPECT_EQ(model.slotLine(15), std::string("16.\t") + c.empty);
        EXPECT_EQ(model.selectedIndex(), 0);
        EXPECT_EQ(model.editText(), "");
        EXPECT_FALSE(model.finished());
    }
}

TEST_F(SaveLoadDialogModelTest, SelectingWhileSavingCopiesTheSlotNameIntoTheEditBox) {
    SaveLoadDialog model = dialog(false, true, namesWith({{1, "Eerste"}, {3, "Derde plek"}}));
    EXPECT_EQ(model.editText(), "") << "the first line is selected, the edit box starts empty";
    model.select(2);
    EXPECT_EQ(model.editText(), "Derde plek");
    // The caret goes behind the copied name, which has ten characters, so typing continues it.
    EXPECT_EQ(model.caret(), 10u);
    model.moveSelection(1);
    EXPECT_EQ(model.selectedIndex(), 3);
    EXPECT_EQ(model.editText(), "") << "an empty slot empties the edit box";
    model.moveSelection(-10);
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_EQ(model.editText(), "Eerste");
    model.moveSelection(40);
    EXPECT_EQ(model.selectedIndex(), 15);

    // While loading there is no name to edit, so selecting a used slot leaves the edit text empty.
    SaveLoadDialog loading = dialog(true, true, namesWith({{3, "Derde plek"}}));
    loading.select(2);
    EXPECT_EQ(loading.editText(), "");
}

TEST_F(SaveLoadDialogModelTest, TypingEditsAtTheCaretUpToFortyCharacters) {
    SaveLoadDialog model = dialog(false, false, {});
    typeText(model, "Mill");
    // The caret goes from 4 to 2, so X lands between "Mi" and "ll". Backspace takes the X away
    // again, and deleteForward removes the first l behind the caret, leaving "Mil".
    model.moveCaret(-2);
    model.typeCharacter('X');
    EXPECT_EQ(model.editText(), "MiXll");
    model.backspace();
    model.deleteForward();
    EXPECT_EQ(model.editText(), "Mil");
    model.caretToStart();
    // At the start there is nothing to remove. This does nothing and does not beep, as the count
    // of 0 below shows.
    model.backspace();
    model.typeCharacter(0xE9);  // é
    model.caretToEnd();
    model.moveCaret(5);
    EXPECT_EQ(model.caret(), model.editText().size());
    EXPECT_EQ(model.editText(), "\xE9Mil");
    EXPECT_EQ(beepsOf(model), 0);

    // Four characters are already there, so 36 of the 50 fit below the limit of 40 and the other
    // 14 beep.
    typeText(model, std::string(50, 'a'));
    EXPECT_EQ(model.editText().size(), typedSlotNameLimit);
    EXPECT_EQ(beepsOf(model), 14);
}

TEST_F(SaveLoadDialogModelTest, ASystemEditBoxSetsTheWholeNameUpTo63Characters) {
    SaveLoadDialog model = dialog(false, true, {});
    // Text set as a whole is held to the stored limit of 63 and not to the typing limit of 40.
    model.setEditText(std::string(70, 'n'));
    EXPECT_EQ(model.editText(), std::string(storedSlotNameLimit, 'n'));
    EXPECT_EQ(model.caret(), storedSlotNameLimit);
    // Selecting comes first because it replaces the edit text with the slot's name, here an empty
    // one.
    model.select(4);
    model.setEditText("Vijf");
    model.accept();
    ASSERT_EQ(written_.size(), 1u);
    EXPECT_EQ(written_[0].name, "Vijf");
    EXPECT_EQ(model.result(), 5);
}

TEST_F(SaveLoadDialogModelTest, ARefusedNameIsLoggedBeepsAndKeepsTheDialogOpen) {
    // The capture has to exist before refuseName, which writes the log line checked below.
    LogCapture log;
    SaveLoadDialog model = dialog(false, false, {});
    model.select(3);
    model.refuseName();
    EXPECT_TRUE(model.takeBeep());
    EXPECT_FALSE(model.finished());
    EXPECT_TRUE(written_.empty());
    EXPECT_NE(log.text().find("[opslaan] naam voor GAME4 heeft tekens buiten Windows-1252; niet opgeslagen"),
              std::string::npos);
}

TEST_F(SaveLoadDialogModelTest, CharactersOutsideTheCodePageAreRefusedWithABeep) {
    SaveLoadDialog model = dialog(false, true, {});
    // Control characters are refused, and so are the five codes Windows-1252 leaves unassigned:
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D. The argument is a code page byte and not a Unicode value,
    // so 0x100, 0x20AC and -1 are out of range.
    for (int32_t refused :
         {0, 0x09, 0x0D, 0x0A, 0x1F, 0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x100, 0x20AC, -1}) {
        EXPECT_FALSE(model.typeCharacter(refused)) << refused;
        EXPECT_TRUE(model.takeBeep()) << refused;
    }
    // The edges of the accepted ranges: 0x20 to 0x7E, then 0x80 to 0xFF apart from the unassigned
    // codes.
    for (int32_t accepted : {0x20, 0x7E, 0x80, 0x9F, 0xA0, 0xFF})
        EXPECT_TRUE(model.typeCharacter(accepted)) << accepted;
    EXPECT_EQ(model.editText(), " ~\x80\x9F\xA0\xFF");
    EXPECT_FALSE(model.takeBeep());
}

TEST_F(SaveLoadDialogModelTest, SavingWritesTheChosenSlotAndAnswersIt) {
    const struct {
        bool dutch;
        const char* typed;
        int index;
        const char* written;
    } cases[] = {
        {true, "", 2, "Spel 3"},
        {false, "", 2, "Game 3"},
        {false, "Castle", 15, "Castle"},
    };
    for (const auto& c : cases) {
        // The record is shared by all cases, so it is emptied to make the count of one below hold
        // for each.
        written_.clear();
        SaveLoadDialog model = dialog(false, c.dutch, namesWith({{3, "Oud"}}));
        model.select(c.index);
        // Slot 3 is in use, so selecting it fills the box with "Oud". Once emptied, the box gives
        // the default name with the slot number, "Spel 3" or "Game 3", and the old name does not
        // come back.
        while (!model.editText().empty())
            model.backspace();
        typeText(model, c.typed);
        model.accept();
        EXPECT_TRUE(model.finished());
        EXPECT_EQ(model.result(), c.index + 1);
        ASSERT_EQ(written_.size(), 1u);
        EXPECT_EQ(written_[0].slot, c.index + 1);
        EXPECT_EQ(written_[0].name, c.written);
        EXPECT_FALSE(model.takeWarning());
    }
}

TEST_F(SaveLoadDialogModelTest, LoadingAnEmptySlotBeepsAndStaysOpen) {
    SaveLoadDialog model = dialog(true, true, namesWith({{5, "Vijf"}}));
    // The first line is selected and its slot is empty, so there is nothing to load. The dialog
    // beeps once and waits for another choice.
    model.accept();
    EXPECT_FALSE(model.finished());
    EXPECT_TRUE(model.takeBeep());
    EXPECT_FALSE(model.takeBeep());
    model.select(4);
    model.accept();
    EXPECT_TRUE(model.finished());
    EXPECT_EQ(model.result(), 5);
    EXPECT_TRUE(written_.empty());
}

TEST_F(SaveLoadDialogModelTest, CancelAnswersZeroAndWritesNothing) {
    for (bool loading : {true, false}) {
        SaveLoadDialog model = dialog(loading, true, namesWith({{1, "Een"}}));
        model.select(0);
        model.cancel();
        EXPECT_TRUE(model.finished());
        EXPECT_EQ(model.result(), 0);
        model.accept();  // a late click changes nothing
        EXPECT_EQ(model.result(), 0);
    }
    EXPECT_TRUE(written_.empty());
}

TEST_F(SaveLoadDialogModelTest, AFailedWriteAnswersZeroWithAWarning) {
    for (bool dutch : {true, false}) {
        // The last argument makes the write callback fail, as a full disk would.
        SaveLoadDialog model = dialog(false, dutch, {}, false);
        model.select(6);
        model.accept();
        EXPECT_TRUE(model.finished());
        EXPECT_EQ(model.result(), 0) << "a slot whose name is lost must not be saved into";
        // Taking the warning also removes it, so it is shown once. The second call below finds
        // none.
        const std::optional<std::string> warning = model.takeWarning();
        ASSERT_TRUE(warning);
        EXPECT_NE(warning->find(dutch ? "niet opgeslagen" : "not saved"), std::string::npos) << *warning;
        EXPECT_NE(warning->find("7"), std::string::npos);
        EXPECT_FALSE(model.takeWarning());
    }
}

// ---- the dialog run against TRALUM.INI ------------------------------------------------------------

class SavedGamesTest : public XObjectTest {
  protected:
    void SetUp() override {
        XObjectTest::SetUp();
        // Stands in for the window: it counts the call, lets the test act as the user and cancels
        // a model left open. Without a drive_ function every window is thus cancelled.
        extensionHooks().runSaveLoadWindow = [this](SaveLoadDialog& model) {
            ++windows_;
            if (drive_) drive_(model);
            if (!model.finished()) model.cancel();
        };
        extensionHooks().warnUser = [this](const std::string& text) { warnings_.push_back(text); };
    }
    std::string iniPath() const { return joinPath(saveFolder_.path(), "TRALUM.INI"); }
    // A failed ASSERT here leaves only this helper. The failure is recorded, but the test that
    // called it goes on.
    void writeIni(const std::string& text) {
        ASSERT_TRUE(writeWholeFile(iniPath(), text.data(), text.size()));
    }

    // Plays the user's part and stays in force for later windows until a test replaces it.
    std::function<void(SaveLoadDialog&)> drive_;
    int windows_ = 0;
    std::vector<std::string> warnings_;
};

TEST_F(SavedGamesTest, LoadingWithoutASavedGameShowsNoWindow) {
    // There is no file at all yet. After the next line there is one, but its only slot has an
    // empty name, which counts as no saved game either.
    EXPECT_EQ(runSaveLoadDialog(true), 0);
    writeIni("[TRALUM]\r\nPath=x\\\r\n[Saved games]\r\nGAME4=\r\n");
    EXPECT_EQ(runSaveLoadDialog(true), 0);
    EXPECT_EQ(windows_, 0);
    EXPECT_EQ(runSaveLoadDialog(false), 0);
    EXPECT_EQ(windows_, 1) << "saving always shows the window";
}

TEST_F(SavedGamesTest, AnAcceptedSaveIsWrittenAndLeavesTheRestOfTheFile) {
    const std::string before = "[TRALUM]\r\nPath=C:\\x\\\r\n[Saved games]\r\nGAME1=Eerste\r\n";
    writeIni(before);
    // The interface language decides the default name, hence "Spel 3" in the file below.
    extensionHooks().isDutchUi = [] { return true; };
    drive_ = [](SaveLoadDialog& model) {
        EXPECT_EQ(model.slotName(0), "Eerste");
        EXPECT_TRUE(model.texts().title == "Spel opslaan");
        model.select(2);
        model.accept();
    };
    EXPECT_EQ(runSaveLoadDialog(false), 3);
    // The new key follows the last one of its section, and everything before it stays byte for
    // byte as it was.
    EXPECT_EQ(savedFile("TRALUM.INI"), before + "GAME3=Spel 3\r\n");
    drive_ = [](SaveLoadDialog& model) {
        model.select(2);
        model.accept();
    };
    // Slot 3 was empty before the save, so loading it succeeds only because the dialog reads the
    // file again on each run.
    EXPECT_EQ(runSaveLoadDialog(true), 3);
    drive_ = [](SaveLoadDialog& model) { model.cancel(); };
    EXPECT_EQ(runSaveLoadDialog(false), 0);
    EXPECT_EQ(savedFile("TRALUM.INI"), before + "GAME3=Spel 3\r\n");
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(SavedGamesTest, TheGamesLibraryCallRunsTheDialogOutsideHeadlessRuns) {
    // The library call shows the dialog only outside headless mode, so the mode is switched off
    // for this test.
    session().headlessMode = false;
    drive_ = [](SaveLoadDialog& model) {
        model.select(4);
        for (char c : std::string("Molen"))
            model.typeCharacter(c);
        model.accept();
    };
    const LingoValue library =
        call(createXObject("DLLGLUE"), "mNew", {text("MMSYS.DLL"), text("LoadSaveGame")});
    // The second number picks the task: 0 saves here, and 1 loads in the call further down. The
    // answer is the slot number, 5 for index 4.
    EXPECT_EQ(toInteger(call(library, "mCall", {integer(0), integer(0)})), 5);
    EXPECT_EQ(windows_, 1);
    EXPECT_EQ(readSavedGameSlots(iniPath()).names[4], "Molen");
    drive_ = [](SaveLoadDialog& model) {
        EXPECT_EQ(model.slotLine(4), "5.\tMolen");
        model.select(4);
        model.accept();
    };
    EXPECT_EQ(toInteger(call(library, "mCall", {integer(0), integer(1)})), 5);
    EXPECT_EQ(windows_, 2);
}

TEST_F(SavedGamesTest, AnUnwritableIniAnswersZeroWithAWarning) {
    // The save folder is a plain file, so nothing can be created in it.
    const std::string blocker = joinPath(saveFolder_.path(), "blocker");
    ASSERT_TRUE(writeWholeFile(blocker, "x", 1));
    session().saveFolder = blocker;
    drive_ = [](SaveLoadDialog& model) {
        model.select(1);
        model.accept();
    };
    // The user accepted, but the name could not be written, so the answer is 0 as after a cancel.
    // The warning tells the two apart.
    EXPECT_EQ(runSaveLoadDialog(false), 0);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("The game was not saved"), std::string::npos);
    EXPECT_NE(log_.text().find("niet te schrijven; GAME2 niet geschreven"), std::string::npos) << log_.text();
}

TEST_F(SavedGamesTest, AWriteThatFailsPartWayKeepsTheOldFile) {
    if (!canLimitFileSize) GTEST_SKIP() << "no file size limit on this system";
    const std::string before = "[Saved games]\r\nGAME1=" + std::string(40, 'a') + "\r\n";
    writeIni(before);
    // The limit leaves room for the old contents and four bytes more, while the added line needs
    // 48: six for "GAME2=", 40 for the name and two for the line break.
    const std::string path = iniPath();
    const std::optional<bool> written =
        runWithFileSizeLimit(static_cast<unsigned long>(before.size() + 4),
                             [&] { return writeSavedGameSlot(path, 2, std::string(40, 'b')); });
    // Checks that the limited run took place and gave an answer. The answer itself, on the next
    // line, has to be false.
    ASSERT_TRUE(written);
    EXPECT_FALSE(*written);
    EXPECT_EQ(savedFile("TRALUM.INI"), before);
}

TEST_F(SavedGamesTest, AnUnreadableIniIsNeitherShownNorOverwritten) {
    // A folder in the place of the file: it exists but cannot be read as a file.
    ASSERT_TRUE(platform::createFolder(iniPath()));
    for (bool loading : {true, false}) {
        // Emptied on each pass, so that loading and saving must each give exactly one warning.
        warnings_.clear();
        EXPECT_EQ(runSaveLoadDialog(loading), 0);
        ASSERT_EQ(warnings_.size(), 1u);
        EXPECT_NE(warnings_[0].find("cannot be read"), std::string::npos);
    }
    EXPECT_EQ(windows_, 0);
    // The write also refuses by itself, without the dialog's check, because it could not keep
    // contents it cannot read.
    EXPECT_FALSE(writeSavedGameSlot(iniPath(), 1, "Een"));
    EXPECT_NE(log_.text().find("is niet te lezen"), std::string::npos);
}

TEST_F(SavedGamesTest, LongNamesAreShownCutAndKeptInTheFile) {
    const std::string longName(100, 'L');
    const std::string before = "[Saved games]\r\nGAME1=" + longName + "\r\n";
    writeIni(before);
    const SavedGameSlots slots = readSavedGameSlots(iniPath());
    // A name that is too long is cut and logged, but the file still counts as readable.
    EXPECT_TRUE(slots.readable);
    EXPECT_EQ(slots.names[0], std::string(storedSlotNameLimit, 'L'));
    EXPECT_NE(log_.text().find("naam van GAME1 is langer dan 63 tekens"), std::string::npos);

    drive_ = [](SaveLoadDialog& model) {
        // Saves into the empty slot 2 without typing, which gives the default name "Game 2" and
        // touches no other line.
        model.select(1);
        model.accept();
    };
    EXPECT_EQ(runSaveLoadDialog(false), 2);
    EXPECT_EQ(savedFile("TRALUM.INI"), before + "GAME2=Game 2\r\n") << "the other slot keeps its whole name";

    drive_ = [](SaveLoadDialog& model) {
        model.select(0);  // the long name goes into the edit box whole (up to 63 characters)
        EXPECT_EQ(model.editText().size(), storedSlotNameLimit);
        model.accept();
    };
    EXPECT_EQ(runSaveLoadDialog(false), 1);
    EXPECT_EQ(readSavedGameSlots(iniPath()).names[0], std::string(storedSlotNameLimit, 'L'));
}

TEST_F(SavedGamesTest, NamesWithLineBreaksAreNotWritten) {
    // Written as it stands, this name would start a second line and set GAME2 as well. It is
    // refused before anything is created, so there is no file afterwards.
    EXPECT_FALSE(writeSavedGameSlot(iniPath(), 1, "a\r\nGAME2=b"));
    EXPECT_EQ(savedFile("TRALUM.INI"), "<missing>");
    // Bytes above 0x7F are allowed in names and come back unchanged.
    EXPECT_TRUE(writeSavedGameSlot(iniPath(), 1, "\xE9t\xE9"));
    EXPECT_EQ(readSavedGameSlots(iniPath()).names[0], "\xE9t\xE9");
}

}  // namespace
}  // namespace tovrank::xobjecttest
