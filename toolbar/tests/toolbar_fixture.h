// A toolbar on the in-process store engine with a fake clock, fake windows and a recording host, in
// the test's prefix (its INI file and log book live there).
#pragma once

#include "toolbar/core/engine_store.h"
#include "toolbar/core/toolbar.h"
#include "fake_world.h"

#include "messages/testing/fake_message_service.h"
#include "testing/test_prefix.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wexo::testing {

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Makes the toolbar (with these overrides of the configuration) without starting it.
    Toolbar& make(const std::string& commandLine = "", std::optional<int> restartCount = std::nullopt);
    // Makes and starts the toolbar and lets it connect; it must have started.
    Toolbar& startToolbar();
    // An executable file at a Windows path under drive C (or a native path); returns the path.
    std::string program(const std::string& windowsPath, bool executable = true);
    // A client's About keys in the store, as a suite program writes them before it registers.
    void writeClient(const std::string& key, const std::string& appPath, const std::string& kind, int order,
                     std::optional<bool> persistent = std::nullopt);
    // A registry client as the installer writes it.
    void registryClient(const std::string& key, const std::string& appPath, const std::string& kind,
                        const std::string& order);
    // Writes a key as another program and lets the toolbar handle the event.
    void otherWrites(const std::string& name, const Variant& value);

    std::string text(const std::string& name);
    std::optional<std::string> setting(const std::string& name);
    // The names written by the toolbar, in order, from the `from`-th call on.
    std::vector<std::string> writes(std::size_t from = 0) const;
    std::string logBook() const;
    std::string ini() const;

    FakeScheduler scheduler;
    FakeWindows windows;
    FakeHost host;
    // The host the toolbar is made with: `host`, or one around it.
    ToolbarHost* toolbarHost = &host;
    EngineStoreHub hub{scheduler};
    std::unique_ptr<Toolbar> toolbar;
    std::string iniPath;
    std::shared_ptr<vantor::messages::FakeMessageService> messages =
        std::make_shared<vantor::messages::FakeMessageService>();
    vantor::messages::ScopedMessageService scopedMessages{messages};
};

} // namespace wexo::testing
