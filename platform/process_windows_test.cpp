/*
 * Checks what process starting does on Windows alone: exit codes, variable names, the program
 * search, batch files and inherited handles. Apart from the table test of is_wsl_launcher and the
 * raw command line test, the tests go through run_process, and the child's exit code or standard
 * output tells which program ran and what it received. Refusals are told apart by the error kind,
 * NotFound for a failed search and InvalidInput for text that cannot be passed on. Tests that need
 * files of their own make them in a TempDir, and the handle test meets its child through the files
 * started and release.
 */
#include "platform/process.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "platform/process_testing.h"
#include "platform/program_search.windows.h"
#include "platform/temp_dir.h"
#include "platform/thread.h"
#include "platform/windows_api.windows.h"

namespace golden::platform {
namespace {

using testing_support::kChild;

TEST(ProcessWindowsTest, ExitCodesAreSigned32Bit) {
    // An exit code is 32 bits that come back as an int, so codes from 0x80000000 up turn negative:
    // 0xC0000005 is 3221225477, less 4294967296 gives -1073741819.
    const std::pair<std::string, int> table[] = {
        {"0x7FFFFFFF", 0x7FFFFFFF}, {"0xC0000005", -1073741819}, {"0xFFFFFFFF", -1}};
    for (const auto& [code, expected] : table) {
        Result<ProcessOutput> result = run_process({kChild, {"exit", code}, {}});
        ASSERT_TRUE(result) << result.error().diagnostic();
        EXPECT_EQ(result.value().exit_code, expected) << code;
    }
}

TEST(ProcessWindowsTest, VariableNamesIgnoreCase) {
    // The first two entries differ only in case and so set one variable, of which the later value,
    // upper, remains. The child asks with a third spelling, and for PATH where path was set, which
    // gives upper|p.
    Result<ProcessOutput> result = run_process(
        {kChild, {"env", "Golden_Case", "PATH"}, {{"golden_case", "lower"}, {"GOLDEN_CASE", "upper"}, {"path", "p"}}});
    ASSERT_TRUE(result) << result.error().diagnostic();
    EXPECT_EQ(result.value().standard_output, "upper|p");
}

TEST(ProcessWindowsTest, BareNameIsSearchedOnTheChildsPathWithExeAdded) {
    const std::filesystem::path program(kChild);
    const std::string directory = program.parent_path().string();
    const std::string name = program.stem().string();  // without ".exe"
    // The missing folder comes first, so the search must go on past an entry that does not exist.
    Result<ProcessOutput> found = run_process({name, {"exit", "4"}, {{"PATH", "C:\\golden-missing;" + directory}}});
    ASSERT_TRUE(found) << found.error().diagnostic();
    EXPECT_EQ(found.value().exit_code, 4);

    // The same name fails once the folder is gone from the child's PATH, so the success above did
    // not come from some other place.
    Result<ProcessOutput> not_on_path = run_process({name, {"exit", "4"}, {{"PATH", "C:\\golden-missing"}}});
    ASSERT_FALSE(not_on_path);
    EXPECT_EQ(not_on_path.error().kind(), ErrorKind::NotFound);
}

TEST(ProcessWindowsTest, WslLauncherIsTheBashOfTheSystemFolderOrWindowsApps) {
    const std::wstring_view system = L"C:\\Windows\\System32";
    // Both the file name and the folder directly around it count: bash.exe in System32\tools or
    // WindowsApps\bin is no launcher, nor is cmd.exe in System32 itself.
    const std::pair<std::wstring_view, bool> table[] = {
        {L"C:\\Windows\\System32\\bash.exe", true},
        {L"c:/windows/system32/BASH.EXE", true},
        {L"C:\\Users\\u\\AppData\\Local\\Microsoft\\WindowsApps\\bash.exe", true},
        {L"C:\\Program Files\\Git\\bin\\bash.exe", false},
        {L"C:\\Windows\\System32\\tools\\bash.exe", false},
        {L"C:\\Windows\\System32\\cmd.exe", false},
        {L"C:\\WindowsApps\\bin\\bash.exe", false},
    };
    for (const auto& [path, launcher] : table) {
        EXPECT_EQ(is_wsl_launcher(path, system), launcher) << narrow(path);
    }
}

// The search goes on past the launcher to a bash that runs Windows programs.
TEST(ProcessWindowsTest, SearchForBashPassesOverTheWslLauncher) {
    TempDir dir = TempDir::create().value();
    const std::filesystem::path launcher = dir.path() / "WindowsApps";
    const std::filesystem::path port = dir.path() / "port" / "bin";
    for (const std::filesystem::path& folder : {launcher, port}) {
        std::filesystem::create_directories(folder);
        // Both copies are the working child, so either would exit with 4 if started; the one in
        // WindowsApps can only be passed over because of where it lies.
        std::filesystem::copy_file(std::filesystem::path(kChild), folder / "bash.exe");
    }
    Result<ProcessOutput> alone = run_process({"bash", {"exit", "4"}, {{"PATH", launcher.string()}}});
    ASSERT_FALSE(alone);
    EXPECT_EQ(alone.error().kind(), ErrorKind::NotFound);

    // The launcher's folder stands first, so a search that stopped at the first bash.exe would not
    // reach the second folder.
    Result<ProcessOutput> found =
        run_process({"bash", {"exit", "4"}, {{"PATH", launcher.string() + ";" + port.string()}}});
    ASSERT_TRUE(found) << found.error().diagnostic();
    EXPECT_EQ(found.value().exit_code, 4);
}

// Tried with each extension of PATHEXT in its order: a vell.cmd shim is found as vell.exe is, on
// the search path and beside a path alike.
TEST(ProcessWindowsTest, NameWithoutExtensionIsTriedWithThoseOfPathext) {
    TempDir dir = TempDir::create().value();
    for (const char* script : {"shim.cmd", "both.cmd"}) {
        std::ofstream(dir.path() / script) << "@exit /b 7\r\n";
    }
    std::filesystem::copy_file(std::filesystem::path(kChild), dir.path() / "both.exe");
    const std::string folder = dir.path().string();
    struct Case {
        std::string program;
        std::string pathext;
        int exit_code;  // 7 from a batch file, 4 from the program
    };
    // The exit code tells which file ran. With .CMD;.EXE, both gives 7 because both.cmd is tried
    // first; with .EXE before .CMD it gives 4. No shim.exe exists, so shim gets past .EXE to the
    // batch file. The last two rows name the folder in the program itself.
    const Case table[] = {
        {"shim", ".COM;.EXE;.BAT;.CMD", 7},  {"shim", ".EXE;.CMD", 7},
        {"both", ".COM;.EXE;.BAT;.CMD", 4},  {"both", ".CMD;.EXE", 7},
        {folder + "\\shim", ".EXE;.CMD", 7}, {folder + "\\both", ".EXE;.CMD", 4},
    };
    for (const Case& entry : table) {
        Result<ProcessOutput> result =
            run_process({entry.program, {"exit", "4"}, {{"PATH", folder}, {"PATHEXT", entry.pathext}}});
        ASSERT_TRUE(result) << entry.program << " " << entry.pathext << ": " << result.error().diagnostic();
        EXPECT_EQ(result.value().exit_code, entry.exit_code) << entry.program << " " << entry.pathext;
    }
    // shim.cmd is in the folder, but an extension that PATHEXT does not list is not tried.
    Result<ProcessOutput> unlisted = run_process({"shim", {}, {{"PATH", folder}, {"PATHEXT", ".EXE"}}});
    ASSERT_FALSE(unlisted);
    EXPECT_EQ(unlisted.error().kind(), ErrorKind::NotFound);
}

// cmd.exe, which runs a batch file, looks for the program that the command line names first in
// the working directory, before the search path: a shim of the same name there must not run
// instead of the one found.
TEST(ProcessWindowsTest, BatchFileThatRunsIsTheOneFound) {
    TempDir found = TempDir::create().value();
    TempDir working = TempDir::create().value();
    std::ofstream(found.path() / "shim.cmd") << "@exit /b 7\r\n";
    std::ofstream(working.path() / "shim.cmd") << "@exit /b 9\r\n";
    // The current directory belongs to the whole process. It is put back before the first ASSERT,
    // which returns from the test on failure and would leave later tests in the temporary folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(working.path());
    Result<ProcessOutput> result = run_process({"shim", {}, {{"PATH", found.path().string()}}});
    std::filesystem::current_path(before);
    ASSERT_TRUE(result) << result.error().diagnostic();
    EXPECT_EQ(result.value().exit_code, 7);
}

TEST(ProcessWindowsTest, QuoteInProgramNameIsInvalidInput) {
    // No Windows file name can hold a quote, so InvalidInput rather than NotFound shows that the
    // name is refused as such and not merely searched for in vain.
    Result<ProcessOutput> result = run_process({"C:\\odd\"name\\vell.exe", {}, {}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::InvalidInput);
}

TEST(ProcessWindowsTest, BatchFileArgumentsThatCmdWouldInterpretAreRefused) {
    TempDir dir = TempDir::create().value();
    const std::filesystem::path script = dir.path() / "echo.cmd";
    std::ofstream(script) << "@echo [%1]\r\n";
    // Each argument holds something cmd.exe acts on: & joins commands, % and ! expand variables, |
    // pipes, ^ escapes, < redirects, and a quote ends quoted text.
    for (std::string argument : {"a&calc", "%PATH%", "x\"|more", "a^b", "<in", "!v!"}) {
        Result<ProcessOutput> refused = run_process({script.string(), {argument}, {}});
        ASSERT_FALSE(refused) << argument;
        EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidInput) << argument;
    }
    // A harmless argument still reaches the script, so batch files are not refused altogether.
    Result<ProcessOutput> plain = run_process({script.string(), {"plain"}, {}});
    ASSERT_TRUE(plain) << plain.error().diagnostic();
    EXPECT_EQ(plain.value().standard_output, "[plain]\r\n");
}

// Starts the child with a raw UTF-16 command line, which may hold what no UTF-8 text can.
DWORD exit_code_of_raw_command_line(std::wstring line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line buffer, which is why line is a copy of the
    // caller's text. The program comes from the first parameter; the word child only fills the
    // place of argument 0, so that exit is read as the mode.
    if (!::CreateProcessW(widen(kChild).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started)) {
        // A failed start gives a value that matches neither 5 nor 126, the codes the callers
        // expect.
        return 0xFFFF'FFFF;
    }
    ::WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 0xFFFF'FFFF;
    ::GetExitCodeProcess(started.hProcess, &code);
    ::CloseHandle(started.hProcess);
    ::CloseHandle(started.hThread);
    return code;
}

TEST(ProcessWindowsTest, ArgumentWithUnpairedSurrogateIsNotText) {
    // The child's exit mode ignores the extra argument, so 5 means that all arguments converted to
    // text. A lone high or low half does not convert, and the child ends with 126 before it looks
    // at the mode.
    EXPECT_EQ(exit_code_of_raw_command_line(L"child exit 5 \xD83D\xDE00"), 5u);  // a paired surrogate
    EXPECT_EQ(exit_code_of_raw_command_line(L"child exit 5 \xD83D"), 126u);
    EXPECT_EQ(exit_code_of_raw_command_line(L"child exit 5 \xDE00x"), 126u);
}

TEST(ProcessWindowsTest, ChildInheritsNoHandleButItsOwnPipeEnds) {
    // An inheritable pipe end, as another thread's spawn holds one for its own child just before
    // starting it. A child that inherited a copy would keep this pipe from ever ending.
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, &inheritable, 0));

    TempDir dir = TempDir::create().value();
    const std::filesystem::path directory = dir.path();
    // Holds an error until the runner thread stores the outcome; it is read only after join.
    Result<ProcessOutput> held = IoError::from_kind(ErrorKind::Other);
    // run_process returns only when the child has ended, and this child waits for release, so the
    // call needs a thread of its own while the test looks at the pipe.
    Result<Thread> runner = spawn_thread("runner", 1 << 20, [&] {
        held = run_process({kChild, {"hold", directory.string()}, {}});
    });
    ASSERT_TRUE(runner);
    // The pipe says nothing until the child runs, since before that no copy could exist. The wait
    // ends after 3000 rounds of 10 ms, about 30 s.
    for (int i = 0; i < 3000 && !std::filesystem::exists(directory / "started"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Kept for a check after the join: an ASSERT here would leave the test while the runner still
    // uses its local variables.
    const bool started = std::filesystem::exists(directory / "started");

    ::CloseHandle(write_end);
    // With no writer left the pipe is broken; a child holding a copy would keep it open.
    const bool broken =
        !::PeekNamedPipe(read_end, nullptr, 0, nullptr, nullptr, nullptr) && ::GetLastError() == ERROR_BROKEN_PIPE;
    // Released only after the pipe was looked at, because a child that had ended would have closed
    // any copy and hidden the fault.
    std::ofstream(directory / "release").close();
    runner.value().join();
    ::CloseHandle(read_end);

    EXPECT_TRUE(started);
    EXPECT_TRUE(broken);
    ASSERT_TRUE(held) << held.error().diagnostic();
    EXPECT_EQ(held.value().exit_code, 0);
}

}  // namespace
}  // namespace golden::platform
