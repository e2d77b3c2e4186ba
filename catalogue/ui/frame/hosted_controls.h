// The catalogue's wrappers of the four hosted controls: each creates its control by class id and
// calls the members by the DISPIDs the catalogue was written against. A wrapper owns its control
// (through its host site) and holds no other state.
//
// Usage:
//   CVinCtrl decoder;
//   if (decoder.Create(parent, QRect(0, 0, 10, 10), 10)) { decoder.SetDatabasePath(path); ... }
// A call into a control that could not be created, or that fails, is reported as the framework
// reported a dispatch failure: a message box naming the member and the result; the call then
// gives the type's empty value.
#pragma once

#include "ocx/host_site.h"

#include <array>
#include <cstdint>
#include <string>

namespace kvo {

class CHostedControl {
public:
    explicit CHostedControl(const char* classId) : m_classId(classId) {}
    virtual ~CHostedControl() = default;
    CHostedControl(const CHostedControl&) = delete;
    CHostedControl& operator=(const CHostedControl&) = delete;

    // Creates the control with the wrapper's class id as a child of `parent` (or without a window
    // when parent is null); false when it cannot be created.
    bool Create(QWidget* parent, const QRect& rect, int id);
    vantor::ocx::HostSite& site() { return m_site; }
    QWidget* widget() const { return m_site.widget(); }

protected:
    vantor::com::Variant call(std::int32_t dispid, const char* member, std::vector<vantor::com::Variant>& args,
                              vantor::ocx::InvokeKind kind = vantor::ocx::InvokeKind::Method);
    void put(std::int32_t dispid, const char* member, vantor::com::Variant value);

private:
    const char* m_classId;
    vantor::ocx::HostSite m_site;
};

// The image viewer control Lumen.
class CLumen : public CHostedControl {
public:
    static constexpr const char* kClassId = "{D00D6673-574B-11D0-BEA4-0000F800AFEF}";
    CLumen() : CHostedControl(kClassId) {}
    void SetZoomPercentage(std::int32_t percent);
    std::int32_t GetZoomLevel();
    void SetZoomLevel(std::int32_t level);
    void CreateViewer();
    std::int16_t SetAllHotspotStates(std::int16_t state);
    std::int16_t SetHotspotState(const std::string& id, std::int16_t state);
    std::int16_t PrintPicture(std::int32_t dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    std::int16_t SetSizeButtonVisibility(bool maximized, bool visibility);
    std::int16_t LoadImageFile(const std::string& fileName, const std::string& message);
};

// The chassis-number decoder.
class CVinCtrl : public CHostedControl {
public:
    static constexpr const char* kClassId = "{F07A9003-ED45-11D0-85D4-0000F800AFEF}";
    CVinCtrl() : CHostedControl(kClassId) {}
    void SetDatabasePath(const std::string& path);
    void SetLanguage(const std::string& code);
    bool GetChassisInfo(std::int32_t& modelYear, std::array<std::string, 6>& texts);
    std::int16_t DecodeChassisNumber(const std::string& chassisNumber);
    std::int16_t Decode(const std::string& vin);
    bool GetResult(std::int16_t item, std::string& name, std::string& code, std::string& value, std::string& extra);
    bool GetItemName(std::int16_t item, std::string& name);
};

// The feedback form.
class CTesmark : public CHostedControl {
public:
    static constexpr const char* kClassId = "{DE195048-1BB8-11D2-B0C0-0000F830A8ED}";
    CTesmark() : CHostedControl(kClassId) {}
    void ShowForm();
    void SetPlaceholder(const std::string& placeholder, const std::string& value);
    void AddField(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
                  std::int32_t kind);
};

// The masked edit control: created only, never called.
class CMsmask : public CHostedControl {
public:
    static constexpr const char* kClassId = "{C932BA85-4374-101B-A56C-00AA003668DC}";
    CMsmask() : CHostedControl(kClassId) {}
};

} // namespace kvo
