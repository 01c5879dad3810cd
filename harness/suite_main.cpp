#include "harness/suite_main.h"

#include <string>
#include <vector>

#include "entry/run_registered.h"
#include "harness/case_record.h"
#include "harness/golden_orphans.h"
#include "harness/run_properties.h"
#include "platform/env.h"
#include "platform/standard_streams.h"
#include "platform/termination.h"
#include "platform/thread.h"
#include "runner/capture.h"
#include "runner/case_registry.h"
#include "runner/failure_report.h"
#include "runner/termination_report.h"

namespace golden {

void prepare_golden_suite(const SourcePosition& at) {
    platform::set_current_thread_name("main");
    if (const platform::Status handled = platform::handle_termination_requests(); !handled) {
        fatal_stop("failed to spawn thread to handle signals: " + handled.error().message(), at);
    }
    platform::prepare_standard_streams();
    install_output_capture();
    install_termination_report();
}

void run_golden_suite(const std::vector<std::string>& arguments) {
    // Never destroyed: the process ends below, and the cases of a run that ended early may still use it.
    SuiteState suite{read_suite_settings(platform::process_environment_bytes()), {}, {}, {}, {}, {}};
    const int status =
        run_registered(arguments, with_case_records(registered_cases(), suite),
                       {.properties = tested_run_properties(suite.settings),
                        .after_last_entry = [&suite] { suite.home_remover.wait_for_all(); },
                        .after_every_entry_passed =
                            [&suite] { return orphaned_golden_files_warning(suite.settings, suite.golden_files_read); },
                        .after_run =
                            [&suite] {
                                return suite.kept_homes.notice() + suite.acceptance.text(suite.settings) +
                                       suite.shell_line_tool.notice(suite.settings);
                            }});
    // A run that ended before its cases (fail-fast, an output error) leaves their tools and homes
    // in the register; after a complete run it is empty. Abandoned cases may go on once their
    // tools are killed: the streams stay locked to the end, so nothing of theirs follows the report.
    const auto last_words = lock_standard_streams();
    platform::end_process(status);
}

}  // namespace golden
