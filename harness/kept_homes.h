// Sandbox homes left after their cases for the user to look into (GOLDEN_KEEP_HOMES, in
// suite_settings.h), each with a script that repeats its case's tool runs, and the lines that name
// them at the end of the run.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/temp_dir.h"

namespace golden {

// The script a kept home holds.
struct ReproduceScript {
    std::string file_name;
    std::string text;
    bool executable = false;
};

// A check the case made, as the script repeats it on the streams and status of a run it repeated.
struct ReplayCheck {
    enum class Kind { exit_code, standard_output, standard_error_marker, path_exists, condition };

    Kind kind = Kind::condition;
    std::size_t run = 0;              // the tool run it judges, in the order the runs started, from 1
    std::filesystem::path file = {};  // the golden file, or the path that must exist
    // The marker, or the condition's source text (path_exists, and a condition the script cannot
    // repeat, which it names as not repeated).
    std::string text = {};
};

// A tool run the case started, and the checks the case made after it, before the next run.
struct ReplayRun {
    platform::ProcessCommand command;
    std::vector<ReplayCheck> checks = {};
};

// The case's tool runs in the order the suite started them, each with its program, arguments and
// sandbox variables, standard input at its end (as the suite gives it), in the suite's working
// directory `working_directory`, each followed by the checks the case made after it. Each run's
// standard output and error are kept aside for its checks and then written to the script's own.
// Every check that fails is named on standard error; the script exits with 1 when one does, as
// the case would fail, else with 0. The POSIX sh form takes every byte as it is; the cmd.exe form
// takes text, which it reads as UTF-8 (code page 65001, given back at the end).
std::string posix_reproduce_script(std::string_view case_name, std::string_view working_directory,
                                   const std::vector<ReplayRun>& runs);
std::string cmd_reproduce_script(std::string_view case_name, std::string_view working_directory,
                                 const std::vector<ReplayRun>& runs);

// This platform's script for the runs, in the suite's working directory, and its name:
// reproduce.sh on POSIX, reproduce.cmd on Windows. Implemented once per platform.
ReproduceScript reproduce_script(std::string_view case_name, const std::vector<ReplayRun>& runs);
std::string_view reproduce_script_name();

// The homes kept in one process, named once at the end of its run.
class KeptHomes {
public:
    // Writes the script into the home and leaves the home where it is, to be named at the end of the
    // run. Once those lines are made, a home is removed instead: a run that stopped early names only
    // the homes of the cases that finished before it stopped, and keeps no other. Any worker thread
    // may call it.
    void keep(std::string_view case_name, platform::TempDir home, const ReproduceScript& script);

    // "kept the home of {case}: {path}\n" for each home kept, by case name; empty when none was. From
    // then on no home is kept.
    std::string notice();

private:
    struct KeptHome {
        std::string case_name;
        std::filesystem::path path;
    };

    std::mutex mutex_;
    bool named_ = false;
    std::vector<KeptHome> homes_;
};

}  // namespace golden
