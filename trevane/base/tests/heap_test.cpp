// Heap blocks and growable strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "trevane/ist.h"
#include "trevane/sh.h"
#include "trevane/st.h"

namespace {

// Every byte of the block, the spare word included, is zero: a text of n characters copied
// without terminator into a block of n bytes reads back terminated.
TEST(Heap, BlocksAreZeroFilledWithASpareWord)
{
    for (size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{8}, size_t{1000}}) {
        auto* block = static_cast<unsigned char*>(SH_NameAllocate(n, "TEST"));
        const size_t occupied = 4 * ((n + 3) / 4 + 1);
        for (size_t i = 0; i < occupied; ++i)
            ASSERT_EQ(block[i], 0) << "size " << n << " byte " << i;
        SH_Free(block);
    }
    char* text = static_cast<char*>(SH_Allocate(5));
    std::memcpy(text, "abcde", 5);
    EXPECT_STREQ(text, "abcde");
    SH_Free(text);
}

TEST(Heap, AllocateCopiesText)
{
    char* copy = ST_Allocate("name");
    EXPECT_STREQ(copy, "name");
    ST_Free(copy);
}

TEST(GrowableString, CollectsPastManyCapacitySteps)
{
    IST_String* s = IST_NewString();
    std::string model;
    for (int i = 0; i < 1000; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        IST_AppendChar(s, c);
        model += c;
        if (i % 100 == 0) {
            IST_Append(s, "-chunk-");
            model += "-chunk-";
        }
        ASSERT_EQ(IST_Length(s), static_cast<int>(model.size()));
    }
    IST_Append(s, "");
    char* text = IST_GetString(s);
    EXPECT_EQ(std::string(text), model);
    SH_Free(text);
}

TEST(GrowableString, EmptyStringGivesEmptyText)
{
    IST_String* s = IST_NewString();
    EXPECT_EQ(IST_Length(s), 0);
    char* text = IST_GetString(s);
    EXPECT_STREQ(text, "");
    SH_Free(text);
}

} // namespace
