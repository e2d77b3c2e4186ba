// The catalogue's object root: run-time class information with the class name, kind tests along
// the base chain, creation by class name for classes that allow it, and archive serialisation.
// Records derive from CObject so that lists and archives can hold them as the rest of the program
// expects.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvo {

class CArchive;
class CObject;

// One per class that declares its own run-time information. Instances are static and never freed.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_wSchema;                     // archive schema; -1 when the class is not serialisable
    CObject* (*m_pfnCreateObject)();   // null when the class cannot be created by name
    const CRuntimeClass* m_pBaseClass; // null only for CObject

    bool IsDerivedFrom(const CRuntimeClass* base) const;
    // A new object of this class, or null when the class cannot be created by name.
    CObject* CreateObject() const;
    // The registered class of that exact name (case matters), or null.
    static const CRuntimeClass* FromName(std::string_view name);
};

// Registers a class for FromName; used by the static registrars of creatable classes.
struct CRuntimeClassRegistrar {
    explicit CRuntimeClassRegistrar(const CRuntimeClass* cls);
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    // The base object stores and loads nothing.
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* cls) const;
    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

} // namespace kvo
