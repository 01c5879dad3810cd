/*
 * Sorts a run's failed cases into those one command can accept and those left out with a reason,
 * and words the advice shown for them. RunAcceptance gathers the cases from worker threads under
 * its mutex, and its text method passes the whole map to run_acceptance_text, which takes no lock
 * itself.
 */
#include "harness/run_acceptance.h"

#include <cctype>
#include <utility>
#include <vector>

#include "harness/failure_hint.h"
#include "platform/utf8.h"

namespace golden {

namespace {

// The hint's sentence, continuing a line.
std::string continued(std::string sentence) {
    if (!sentence.empty()) {
        // std::tolower needs an unsigned char value; a negative char, as in UTF-8 text, would be
        // undefined behaviour.
        sentence.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(sentence.front())));
    }
    return sentence;
}

}  // namespace

std::string run_acceptance_text(const FailedCases& failed, const SuiteSettings& settings) {
    if (!settings.hints || settings.update.mode == UpdateMode::on) {
        return {};
    }
    std::vector<std::string> acceptable;
    std::vector<std::string> saved_values;
    std::string left_out;
    // The map yields the cases by name, whatever order the threads failed in. On CI a case with
    // neither a refusal nor saved values goes into no list.
    for (const auto& [name, failure] : failed) {
        if (failure.refusal) {
            left_out += name + " is left out: " + continued(*failure.refusal);
        } else if (!settings.on_ci || !failure.saved_values.empty()) {
            acceptable.push_back(name);
            saved_values.insert(saved_values.end(), failure.saved_values.begin(), failure.saved_values.end());
        }
    }
    if (acceptable.empty()) {
        // This drops left_out too: reasons are shown only beside a command.
        return {};
    }
    if (settings.on_ci) {
        return "CI never rewrites golden files: to accept " + joined_with_and(acceptable) + ", take the folder " +
               settings.actual_values->variable + " names (" +
               platform::decode_utf8_lossy(settings.actual_values->path) +
               ") from the CI run's artifacts and, in your checkout, run:\n    " +
               copy_from_artifact_command(saved_values) + "\n" + left_out;
    }
    return "To accept " + joined_with_and(acceptable) + " in one run, run:\n" +
           accept_command_lines(acceptable, settings) + left_out;
}

void RunAcceptance::note_failed(std::string_view case_name, FailedCase failed) {
    const std::lock_guard lock(mutex_);
    // A second note for the same case replaces the first.
    failed_.insert_or_assign(std::string(case_name), std::move(failed));
}

std::string RunAcceptance::text(const SuiteSettings& settings) {
    const std::lock_guard lock(mutex_);
    return run_acceptance_text(failed_, settings);
}

}  // namespace golden
