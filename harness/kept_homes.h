// Sandbox homes left after their cases for the user to look into (GOLDEN_KEEP_HOMES), each with a
// script that repeats its case's tool runs, and the lines that name them at the end of the run.
//
// GOLDEN_KEEP_HOMES: "failed" keeps the home of each case that failed, "all" every home; unset or
// "0" removes them as usual. Any other value, empty too, ends each case where it makes its home,
// as a malformed GOLDEN_TOOL_TIMEOUT ends it where it runs the tool.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/temp_dir.h"
#include "runner/source_position.h"

namespace golden {

inline constexpr std::string_view kKeepHomesVariable = "GOLDEN_KEEP_HOMES";

enum class KeepHomes { none, failed, all };

// The value GOLDEN_KEEP_HOMES holds, unset included; nothing for a value it does not take.
std::optional<KeepHomes> parse_keep_homes(const std::optional<std::string>& value);

// GOLDEN_KEEP_HOMES, read anew; a value it does not take ends the case at `at`.
KeepHomes keep_homes(const SourcePosition& at);

// The script a kept home holds.
struct ReproduceScript {
    std::string file_name;
    std::string text;
    bool executable = false;
};

// The case's tool runs in the order the suite started them, each with its program, arguments and
// sandbox variables, standard input at its end (as the suite gives it), in the suite's working
// directory `working_directory`; the script ends with the status of the last run. The POSIX sh
// form takes every byte as it is; the cmd.exe form takes text.
std::string posix_reproduce_script(std::string_view case_name, std::string_view working_directory,
                                   const std::vector<platform::ProcessCommand>& commands);
std::string cmd_reproduce_script(std::string_view case_name, std::string_view working_directory,
                                 const std::vector<platform::ProcessCommand>& commands);

// This platform's script for the runs, in the suite's working directory: reproduce.sh on POSIX,
// reproduce.cmd on Windows. Implemented once per platform.
ReproduceScript reproduce_script(std::string_view case_name, const std::vector<platform::ProcessCommand>& commands);

// Writes the script into the home and leaves the home where it is, to be named at the end of the
// run. Once those lines are made, a home is removed instead: a run that stopped early names only
// the homes of the cases that finished before it stopped, and keeps no other.
void keep_home(std::string_view case_name, platform::TempDir home, const ReproduceScript& script);

// "kept the home of {case}: {path}\n" for each home kept, by case name; empty when none was. From
// then on no home is kept.
std::string kept_homes_notice();

}  // namespace golden
