// An in-memory value store for client tests: values by name, a log of writes and deletions, a
// count of calls, and a switch that makes every call fail as a dead server does.
#pragma once

#include "core/value_store_client.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kvo::testing {

class FakeValueStore : public IValueStoreBackend {
public:
    std::map<std::string, Variant> values;
    std::set<std::string> advised;
    std::vector<std::string> log; // "put <name>=<text>" and "delete <name>"
    // Counts every call to the backend, including calls refused while dead; text does not count.
    int calls = 0;
    // While set, every backend call returns RPC_S_SERVER_UNAVAILABLE before touching any state.
    bool dead = false;

    HRESULT typeOf(const std::string& name, std::int16_t& type) override
    {
        ++calls;
        if (dead)
            return vantor::com::RPC_S_SERVER_UNAVAILABLE;
        const auto it = values.find(name);
        // An unknown name is not an error here: it reports type 0 with S_OK.
        type = it == values.end() ? 0 : static_cast<std::int16_t>(it->second.type());
        return vantor::com::S_OK;
    }
    HRESULT value(std::int32_t, const std::string& name, Variant& out) override
    {
        ++calls;
        if (dead)
            return vantor::com::RPC_S_SERVER_UNAVAILABLE;
        const auto it = values.find(name);
        // A missing name fails with the same code deleteValue uses for a name it cannot erase, and
        // out is left untouched.
        if (it == values.end())
            return vantor::com::hr(0x80041002);
        out = it->second;
        return vantor::com::S_OK;
    }
    HRESULT putValue(std::int32_t, const std::string& name, const Variant& value, const Variant&) override
    {
        ++calls;
        if (dead)
            return vantor::com::RPC_S_SERVER_UNAVAILABLE;
        // Overwrites any earlier value of the name; the log entry uses the value's text form.
        values[name] = value;
        log.push_back("put " + name + "=" + vantor::com::toText(value));
        return vantor::com::S_OK;
    }
    HRESULT deleteValue(const std::string& name) override
    {
        ++calls;
        if (dead)
            return vantor::com::RPC_S_SERVER_UNAVAILABLE;
        // Erasing a name that is not there fails and adds no log entry.
        if (values.erase(name) == 0)
            return vantor::com::hr(0x80041002);
        log.push_back("delete " + name);
        return vantor::com::S_OK;
    }
    HRESULT setupAdvise(std::int32_t, const std::string& name, std::int32_t) override
    {
        ++calls;
        if (dead)
            return vantor::com::RPC_S_SERVER_UNAVAILABLE;
        // The set keeps each name once however often it is advised, and removing a name that was
        // never advised still succeeds.
        advised.insert(name);
        return vantor::com::S_OK;
    }
    HRESULT removeAdviseOnChange(std::int32_t, const std::string& name) override
    {
        ++calls;
        if (dead)
            return vantor::com::RPC_S_SERVER_UNAVAILABLE;
        advised.erase(name);
        return vantor::com::S_OK;
    }

    std::string text(const std::string& name) const
    {
        const auto it = values.find(name);
        return it == values.end() ? "<none>" : vantor::com::toText(it->second);
    }
};

} // namespace kvo::testing
