/*
 * Compares a name, case included, with a fixed list and two prefixes; the runs in e2e_support.cpp
 * drop every inherited variable that matches, then set the test's own on top.
 */
#include "e2e/behaviour_variables.h"

namespace golden::e2e {

bool is_behaviour_variable(std::string_view name) {
    return name == "VELL_BINARY" || name == "CI" || name.starts_with("GOLDEN_") || name.starts_with("FAKE_VELL_") ||
           name == "TEST_TOTAL_SHARDS" || name == "TEST_SHARD_INDEX" || name == "TEST_SHARD_STATUS_FILE" ||
           name == "TESTBRIDGE_TEST_ONLY" || name == "TEST_PREMATURE_EXIT_FILE" || name == "XML_OUTPUT_FILE" ||
           name == "GITHUB_ACTIONS" || name == "GITHUB_STEP_SUMMARY" || name == "XDG_CONFIG_HOME" ||
           name == "XDG_DATA_HOME" || name == "XDG_STATE_HOME" || name == "XDG_CACHE_HOME";
}

}  // namespace golden::e2e
