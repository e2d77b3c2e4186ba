// The process-wide slot of one replaceable service: what a program installed, else a default made
// on first use. Kept in the shared qtui library, so that components loaded into a host reach the
// services the host installed.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace vantor::qtui {

template <class Service>
class ServiceSlot {
public:
    explicit ServiceSlot(std::function<std::shared_ptr<Service>()> makeDefault) : m_makeDefault(std::move(makeDefault))
    {}

    // Installs `service` (nullptr: back to the default); returns the previous one.
    std::shared_ptr<Service> install(std::shared_ptr<Service> service)
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_installed, service);
        return service;
    }

    std::shared_ptr<Service> get()
    {
        std::lock_guard lock(m_mutex);
        if (m_installed)
            return m_installed;
        if (!m_default)
            m_default = m_makeDefault();
        return m_default;
    }

    // What was installed, without making the default.
    std::shared_ptr<Service> installed()
    {
        std::lock_guard lock(m_mutex);
        return m_installed;
    }

private:
    std::mutex m_mutex;
    std::function<std::shared_ptr<Service>()> m_makeDefault;
    std::shared_ptr<Service> m_installed;
    std::shared_ptr<Service> m_default;
};

// Installs a service for the life of the object and puts the previous one back.
template <class Service>
class ScopedService {
public:
    ScopedService(std::shared_ptr<Service> service, std::shared_ptr<Service> (*install)(std::shared_ptr<Service>))
        : m_install(install), m_previous(install(std::move(service)))
    {}
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;
    ~ScopedService() { m_install(m_previous); }

private:
    std::shared_ptr<Service> (*m_install)(std::shared_ptr<Service>);
    std::shared_ptr<Service> m_previous;
};

} // namespace vantor::qtui
