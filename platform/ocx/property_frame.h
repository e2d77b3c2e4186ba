// The host's property frame for a control (as OleCreatePropertyFrame): a dialog titled
// "<object name> Properties" with one tab per page the control names, each page an object made by
// its class id whose window fills the tab, captioned with the page window's title; OK, Cancel and
// Apply below. The pages here change nothing on the control, so Apply stays disabled.
//
// Usage:
//   vantor::ocx::PropertyFrame frame(*site.control(), "Lumen Control", hostWindow);
//   for (const auto& page : frame.pages()) ... // class id, ProgID, type name, caption, size
//   frame.exec();
#pragma once

#include "ocx/host_site.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QTabWidget;

namespace vantor::ocx {

struct PropertyPageInfo {
    Guid clsid;
    std::string progId;         // as registered; empty when the class has no ProgID key
    std::string typeName;       // the class key's value
    HRESULT result = com::S_OK; // of making the page; a page that failed has no tab
    std::string caption;        // the page window's title (the tab's text)
    QSize size;                 // the page window's size in pixels
};

class PropertyFrame final : public QDialog {
public:
    PropertyFrame(const Control& control, const std::string& objectName, QWidget* parent = nullptr);
    ~PropertyFrame() override;

    // Every page the control names, in its order, shown or not.
    const std::vector<PropertyPageInfo>& pages() const { return m_pages; }
    QTabWidget* tabs() const { return m_tabs; }

private:
    std::vector<PropertyPageInfo> m_pages;
    std::vector<std::unique_ptr<HostSite>> m_sites; // before m_tabs' widgets go: the sites own the page windows
    QTabWidget* m_tabs = nullptr;
};

} // namespace vantor::ocx
