// The numbered texts of the running language: the language bundle the program loaded at start
// (or after a language switch), with the texts the program holds itself as the fall-back.
#pragma once

#include "resources/resources.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kvo {

void SetLanguageBundle(std::shared_ptr<const vantor::resources::Bundle> bundle);
// The bundle is loaded by `loader` when a text is first asked for (once; a null result leaves the
// built-in texts): a program that may never show one does not read it at its start.
void SetLanguageBundleLoader(std::function<std::shared_ptr<const vantor::resources::Bundle>()> loader);
std::shared_ptr<const vantor::resources::Bundle> GetLanguageBundle();

// The text of `id` in the running language; the built-in text, or "missing string N", when the
// bundle has none.
std::string LoadString(std::uint32_t id);

// The text of the count string `id` for `count`: the bundle's singular when the count is 1 and
// the bundle gives one, else LoadString(id).
std::string LoadCountString(std::uint32_t id, long long count);

} // namespace kvo
