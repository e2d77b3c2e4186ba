// The registry as the library's modules see it.
#include "registry_access.h"

#include "registry/registry.h"

namespace trevane {

namespace {

std::string fullKey(RegistryUser user, std::string_view key)
{
    // Default-user keys lie under HKEY_USERS behind ".DEFAULT\", so "Environment" becomes
    // ".DEFAULT\Environment". Current-user keys are used as given.
    return user == RegistryUser::Default ? ".DEFAULT\\" + std::string(key) : std::string(key);
}

vantor::HKEY rootOf(RegistryUser user)
{
    return user == RegistryUser::Default ? vantor::HKEY_USERS : vantor::HKEY_CURRENT_USER;
}

} // namespace

std::optional<std::string> readRegistryValue(RegistryUser user, std::string_view key, std::string_view name)
{
    try {
        // Root and path must come from the same user, or the prefix would be looked up under the
        // wrong root.
        auto value = vantor::registry::readValue(rootOf(user), fullKey(user, key), name);
        if (!value)
            return std::nullopt;
        return std::move(value->data);
    } catch (const std::exception&) {
        // A throwing read is reported exactly like an absent value.
        return std::nullopt;
    }
}

bool writeRegistryString(RegistryUser user, std::string_view key, std::string_view name, std::string_view text)
{
    try {
        vantor::registry::writeString(rootOf(user), fullKey(user, key), name, text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace trevane
