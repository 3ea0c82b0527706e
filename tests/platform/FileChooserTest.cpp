// The open-file dialog on systems without one of their own: the desktop's dialog program (zenity,
// else kdialog) is started with an argument list, and its answer is the chosen file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/Environment.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

// Each test writes shell scripts named after the dialog programs into one temporary folder, makes
// that folder the whole PATH, calls choose() and compares its answer. The scripts record their
// arguments in a second folder, which also holds the file to choose, so a test can check both what
// a program was given and what came back. A script has to be in place before choose() runs.
class FileChooserTest : public ::testing::Test {
  protected:
    // A program on the private PATH: a shell script that keeps its arguments, one a line, and answers.
    void fakeProgram(const std::string& name, const std::string& answer, int exitStatus) {
        const std::string path = bin_.path() + "/" + name;
        std::ofstream script(path);
        // The recording file and the answer stand in single quotes in the script, so neither may
        // contain a single quote.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << argumentsFile() << "'\n"
               << "printf '%s\\n' '" << answer << "'\nexit " << exitStatus << "\n";
        // Linux refuses to execute a file that is still open for writing, and the text may sit in
        // the stream's buffer until this point.
        script.close();
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    std::string argumentsFile() const { return files_.path() + "/arguments.txt"; }
    std::vector<std::string> arguments() const {
        std::ifstream in(argumentsFile());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string chosenFile() const { return files_.path() + "/TOVRANK_1.CUE"; }
    std::optional<std::string> choose() {
        return platform::chooseExistingFile("Kies $(touch " + files_.path() + "/ran) & \"meer\"",
                                            {{"Cd-image", "*.cue;*.bin"}, {"Alle bestanden", "*.*"}});
    }

    TempFolder bin_;
    TempFolder files_;
};

TEST_F(FileChooserTest, ZenityAnswersWithTheChosenFile) {
    std::ofstream(chosenFile()) << "x";
    fakeProgram("zenity", chosenFile(), 0);
    fakeProgram("kdialog", "/not/this", 0);
    ScopedEnvironment path("PATH", bin_.path());
    EXPECT_EQ(choose(), chosenFile());
    // Semicolons become spaces and upper-case copies follow, so *.cue;*.bin gives four patterns;
    // *.* has no letters and stays single.
    const std::vector<std::string> expected{
        "--file-selection",
        "--title=Kies $(touch " + files_.path() + "/ran) & \"meer\"",
        "--file-filter=Cd-image | *.cue *.bin *.CUE *.BIN",
        "--file-filter=Alle bestanden | *.*",
    };
    EXPECT_EQ(arguments(), expected);
    EXPECT_FALSE(platform::pathExists(files_.path() + "/ran")) << "the title went through a shell";
}

TEST_F(FileChooserTest, KdialogIsAskedWhenZenityIsMissing) {
    std::ofstream(chosenFile()) << "x";
    fakeProgram("kdialog", chosenFile(), 0);
    ScopedEnvironment path("PATH", bin_.path());
    EXPECT_EQ(choose(), chosenFile());
    const std::vector<std::string> got = arguments();
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0], "--title");
    EXPECT_EQ(got[2], "--getopenfilename");
}

TEST_F(FileChooserTest, CancelMissingFilesAndNoDialogProgramAnswerNothing) {
    // Each row breaks one condition: the cancelled script still prints the path of an existing
    // file, so only its exit status 1 can reject the answer.
    const struct {
        const char* label;
        bool program;
        int exitStatus;
        bool fileExists;
    } cases[] = {
        {"cancelled", true, 1, true},
        {"answer names no file", true, 0, false},
        {"no dialog program", false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The rows share one fixture: without these removals the second row would find the first
        // row's file, and the third would still find a zenity.
        std::remove(chosenFile().c_str());
        std::remove((bin_.path() + "/zenity").c_str());
        if (c.fileExists) std::ofstream(chosenFile()) << "x";
        if (c.program) fakeProgram("zenity", chosenFile(), c.exitStatus);
        ScopedEnvironment path("PATH", bin_.path());
        EXPECT_EQ(choose(), std::nullopt);
    }
}

}  // namespace
}  // namespace tovrank
