// A statement recording written to a file and read back, so that a fresh process can replay what
// another process recorded without recording it again (which would warm its caches and memory).
#pragma once

#include "dao/statement_recording.h"

#include <filesystem>

namespace bench {

void saveRecording(const std::filesystem::path& file, const vantor::dao::StatementRecording& recording);
// Throws std::runtime_error when the file is not a recording this program wrote.
vantor::dao::StatementRecording loadRecording(const std::filesystem::path& file);

// The recording's one execution that stepped the most rows (the search's own query), alone.
vantor::dao::StatementRecording largestExecution(const vantor::dao::StatementRecording& recording);

} // namespace bench
