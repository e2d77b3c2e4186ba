/*
 * Keeps the catalogue's run-time class chain and the by-name registry that FromName searches.
 * Registrars add classes at static start-up, and IsKindOf walks base pointers from the object's
 * own class.
 */
#include "core/object.h"

#include <map>
#include <string>

namespace kvo {

namespace {
// A function-local static, so registrars in any translation unit can use it whatever the order of
// static start-up. std::less<> lets a string_view be looked up without copying.
std::map<std::string, const CRuntimeClass*, std::less<>>& registry()
{
    static std::map<std::string, const CRuntimeClass*, std::less<>> classes;
    return classes;
}
} // namespace

const CRuntimeClass CObject::classCObject{"CObject", -1, nullptr, nullptr};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // The chain starts at the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* cls = this; cls; cls = cls->m_pBaseClass)
        if (cls == base)
            return true;
    return false;
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name)
{
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

CRuntimeClassRegistrar::CRuntimeClassRegistrar(const CRuntimeClass* cls)
{
    // emplace keeps the first class registered under a name; a second one with the same name is
    // ignored.
    registry().emplace(cls->m_lpszClassName, cls);
}

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const
{
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

} // namespace kvo
