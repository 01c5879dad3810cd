/*
 * Turns std::terminate into a failure report: under the stream lock, the handler words the message
 * from the current exception, lets the captured bytes out, writes the report and aborts.
 */
#include "runner/termination_report.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "runner/capture.h"
#include "runner/failure_report.h"

namespace golden {

namespace {

std::string termination_message() {
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        return "the process was terminated without an active exception";
    }
    // An exception_ptr does not show its type, so it is thrown again and caught. A CaseFailure
    // keeps its own message, with no prefix.
    try {
        std::rethrow_exception(current);
    } catch (const CaseFailure& failure) {
        return failure.message();
    } catch (const std::exception& error) {
        return "the process was terminated by an uncaught exception: " + std::string(error.what());
    } catch (...) {
        return "the process was terminated by an uncaught exception of unknown type";
    }
}

[[noreturn]] void report_termination() {
    auto lock = lock_standard_streams();
    // Read first: a failure's message may still be inside the capture buffer that is released next.
    const std::string message = termination_message();
    release_captured_output();
    write_failure_report(message, SourcePosition::here());
    // A terminate handler must not return.
    std::abort();
}

}  // namespace

void install_termination_report() { std::set_terminate(&report_termination); }

}  // namespace golden
