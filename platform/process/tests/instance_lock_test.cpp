// Single-instance locks: one holder per name across processes, released by the kernel when the
// holder dies, and names that cannot escape the runtime folder.
#include "process/process.h"
#include "process_test_support.h"
#include "base/error.h"
#include "base/prefix.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace vantor::process {
namespace {

using testing::helper;
using testing::isAlive;
using testing::KillGuard;
using testing::slurp;
using testing::waitFor;

int tryLockInOtherProcess(const std::string& name)
{
    RunResult r = runAndWait(Command(helper(), {"try-lock", name}), 10s);
    EXPECT_EQ(r.outcome, Outcome::Exited);
    return r.exitCode;
}

TEST(InstanceLock, SecondHolderFailsAtOnceUntilTheFirstIsKilled)
{
    KillGuard guard;
    fs::path ready = vantor::testing::prefix() / "holder.pid";
    std::optional<pid_t> holder = startDetached(Command(helper(), {"hold-lock", "KVO", ready.string()}));
    ASSERT_TRUE(holder);
    guard.add(*holder);
    ASSERT_TRUE(waitFor([&] { return !slurp(ready).empty(); }));

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(InstanceLock::tryAcquire("KVO"));
    EXPECT_EQ(tryLockInOtherProcess("KVO"), 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // The other edition's name is a different lock.
    EXPECT_EQ(tryLockInOtherProcess("YRN"), 0);

    ::kill(*holder, SIGKILL);
    ASSERT_TRUE(waitFor([&] { return !isAlive(*holder); }));
    EXPECT_TRUE(waitFor([] { return InstanceLock::tryAcquire("KVO").has_value(); }));
}

TEST(InstanceLock, IsHeldUntilDestroyedAndNotPassedToChildren)
{
    std::optional<InstanceLock> lock = InstanceLock::tryAcquire("WEXOBAR");
    ASSERT_TRUE(lock);
    EXPECT_FALSE(InstanceLock::tryAcquire("WEXOBAR"));
    // A program started by the holder does not hold the lock (the file is close-on-exec): when the
    // holder goes, the lock goes, even while the child runs.
    KillGuard guard;
    std::optional<pid_t> child = startDetached(Command(helper(), {"sleep", "30000"}));
    ASSERT_TRUE(child);
    guard.add(*child);
    std::optional<InstanceLock> moved = std::move(lock);
    lock.reset();
    EXPECT_EQ(tryLockInOtherProcess("WEXOBAR"), 3);
    moved.reset();
    EXPECT_EQ(tryLockInOtherProcess("WEXOBAR"), 0);
}

TEST(InstanceLock, NamesStayInsideTheRuntimeFolder)
{
    const fs::path run = runtimeDir();
    struct Case {
        std::string name;
        std::string fileName;
    };
    const Case cases[] = {
        {"KVO", "mutex-KVO.lock"},
        {"../../etc/passwd", "mutex-..%2F..%2Fetc%2Fpasswd.lock"},
        {"..", "mutex-...lock"},
        {"a/b", "mutex-a%2Fb.lock"},
        {"a%2Fb", "mutex-a%252Fb.lock"},
        {"Global\\KVO", "mutex-Global%5CKVO.lock"},
        {std::string("nul\0byte", 8), "mutex-nul%00byte.lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(instanceLockFile(c.name), run / c.fileName);
        auto lock = InstanceLock::tryAcquire(c.name);
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock->file().parent_path(), run);
        EXPECT_TRUE(fs::exists(run / c.fileName));
    }
    // Case matters, as it does for mutex names.
    auto upper = InstanceLock::tryAcquire("kaplo");
    auto lower = InstanceLock::tryAcquire("KAPLO");
    EXPECT_TRUE(upper && lower);
    EXPECT_THROW(InstanceLock::tryAcquire(""), Error);
}

} // namespace
} // namespace vantor::process
