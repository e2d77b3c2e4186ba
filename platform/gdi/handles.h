// The device-context handle table: a host passes a drawing context across a dispatch call as a 32-bit
// token (the `long hDC` of a printing member) and the component turns it back into its `Dc`.
// The table is process-wide; this library is shared so that a token registered by a host resolves
// inside a component it loaded with dlopen.
#pragma once

#include <cstdint>

namespace vantor::gdi {

class Dc;

using DcHandle = std::uint32_t;

// Registers a context and returns its token (never 0). The caller unregisters it before the context
// goes away.
DcHandle registerDc(Dc& dc);
void unregisterDc(DcHandle handle);
// The context of a token; nullptr for 0 and for tokens not (or no longer) registered.
Dc* dcFromHandle(DcHandle handle);

// Registers a context for the life of the object.
class ScopedDcHandle {
public:
    explicit ScopedDcHandle(Dc& dc) : m_handle(registerDc(dc)) {}
    ~ScopedDcHandle() { unregisterDc(m_handle); }
    ScopedDcHandle(const ScopedDcHandle&) = delete;
    ScopedDcHandle& operator=(const ScopedDcHandle&) = delete;
    DcHandle handle() const { return m_handle; }

private:
    DcHandle m_handle;
};

} // namespace vantor::gdi
