#include "harness/run_acceptance.h"

#include <cctype>
#include <vector>

#include "harness/failure_hint.h"

namespace golden {

namespace {

std::string names_text(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t index = 0; index < names.size(); ++index) {
        text += (index == 0 ? "" : index + 1 == names.size() ? " and " : ", ") + names[index];
    }
    return text;
}

// The hint's sentence, continuing a line.
std::string continued(std::string sentence) {
    if (!sentence.empty()) {
        sentence.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(sentence.front())));
    }
    return sentence;
}

}  // namespace

std::string run_acceptance_text(const FailedCases& failed, const SuiteSettings& settings) {
    if (!settings.hints || settings.update.mode == UpdateMode::on || settings.on_ci) {
        return {};
    }
    std::vector<std::string> acceptable;
    std::string left_out;
    for (const auto& [name, refusal] : failed) {
        if (refusal) {
            left_out += name + " is left out: " + continued(*refusal);
        } else {
            acceptable.push_back(name);
        }
    }
    if (acceptable.empty()) {
        return {};
    }
    return "To accept " + names_text(acceptable) + " in one run, run:\n" + accept_command_lines(acceptable, settings) +
           left_out;
}

void RunAcceptance::note_failed(std::string_view case_name, std::optional<std::string> refusal) {
    const std::lock_guard lock(mutex_);
    failed_.insert_or_assign(std::string(case_name), std::move(refusal));
}

std::string RunAcceptance::text(const SuiteSettings& settings) {
    const std::lock_guard lock(mutex_);
    return run_acceptance_text(failed_, settings);
}

}  // namespace golden
