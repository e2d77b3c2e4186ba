// The bundles the project ships: each loads and holds every string id that the code asks for.
#include "resources/resources.h"
#include "resources/string_ids.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

namespace vantor::resources {
namespace {

TEST(ShippedBundles, HoldEveryStringTheCodeLoads)
{
    const std::filesystem::path bin = vantor::testing::buildDir() / "bin";
    std::vector<std::uint32_t> used(ids::kFixed.begin(), ids::kFixed.end());
    used.insert(used.end(), ids::kLanguageNames.begin(), ids::kLanguageNames.end());
    for (const char* prefix : {"KVO", "YRN"}) {
        for (const char* code : {"ENG", "xxx"}) {
            SCOPED_TRACE(std::string(prefix) + "_" + code);
            LoadResult r = loadLanguageBundle(prefix, code, bin);
            ASSERT_EQ(r.status, LoadStatus::Loaded) << r.error;
            EXPECT_FALSE(r.fellBack);
            for (std::uint32_t id : used) {
                const std::string* text = r.bundle->findString(id);
                EXPECT_TRUE(text && !text->empty()) << "string " << id;
            }
        }
    }
}

} // namespace
} // namespace vantor::resources
