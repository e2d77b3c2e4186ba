/*
 * Helpers for the module tests that read and write whole files, find the first byte where two
 * images differ, and count this process's open descriptors.
 */
#include "qzm_test_support.h"

#include "testing/test_prefix.h"

#include <fstream>
#include <iterator>

namespace qzmtest {

ByteVector readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // When the file cannot be opened, the stream yields nothing and the result is empty.
    return ByteVector(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const ByteVector& bytes)
{
    vantor::testing::writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

long firstDifference(const ByteVector& a, const ByteVector& b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return long(i);
    // For example, "abc" against "abd" gives 2, "ab" against "abc" gives 2 (the shorter length),
    // and equal vectors give -1.
    return a.size() == b.size() ? -1 : long(n);
}

int openDescriptorCount()
{
    int count = 0;
    // The count includes the descriptor the iterator itself holds. That extra descriptor is the
    // same on every call, so two counts can still be compared.
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace qzmtest
