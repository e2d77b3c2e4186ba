// Whole-buffer reads and writes on a blocking descriptor: short counts are continued and EINTR is
// retried, so a caller sees either all the bytes or a failure.
#pragma once

#include <cstddef>
#include <string_view>

namespace vantor {

// Writes all of `bytes`; false on an error (errno tells which).
bool writeWhole(int fd, std::string_view bytes) noexcept;

// Reads exactly `size` bytes into `data`; false at the end of the stream before them or on an error.
bool readWhole(int fd, char* data, std::size_t size) noexcept;

} // namespace vantor
