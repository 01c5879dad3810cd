// The process's last words when it ends through std::terminate (an exception that escaped a
// thread or a noexcept function): what the dying thread had captured goes to standard output,
// then a failure report names what ended the process, and the process aborts.
#pragma once

namespace golden {

// Once at start-up, beside install_output_capture: installs the terminate handler.
void install_termination_report();

}  // namespace golden
