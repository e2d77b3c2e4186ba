/*
 * Builds the property-frame dialog. For each page class id the control lists, it reads the class's
 * registered type name and ProgID, then creates the page through its own HostSite inside a holder
 * widget. A tab is added only when creation succeeds and yields a window, yet every page is
 * recorded in m_pages with its HRESULT. Sites that got a tab are kept in m_sites, and the
 * destructor releases them before QDialog deletes its child widgets.
 */
#include "ocx/property_frame.h"

#include "registry/registry.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vantor::ocx {

namespace {

std::string registeredText(const std::string& key)
{
    try {
        // An absent value or a read that throws both give an empty string, so an unregistered
        // class or one without a ProgID key still gets an entry.
        return registry::readString(HKEY_CLASSES_ROOT, key, "").value_or("");
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

PropertyFrame::PropertyFrame(const Control& control, const std::string& objectName, QWidget* parent) : QDialog(parent)
{
    assertGuiThread("PropertyFrame");
    setWindowTitle(QString::fromStdString(objectName + " Properties"));
    m_tabs = new QTabWidget(this);
    for (const Guid& clsid : control.propertyPages()) {
        PropertyPageInfo info;
        info.clsid = clsid;
        const std::string key = "CLSID\\" + clsid.toString();
        info.typeName = registeredText(key);
        info.progId = registeredText(key + "\\ProgID");
        auto holder = std::make_unique<QWidget>();
        auto site = std::make_unique<HostSite>();
        // An empty QRect makes HostSite::create only move the window, so the page keeps its own
        // size. That size then becomes the holder's minimum size.
        info.result = site->create(clsid.toString(), holder.get(), QRect(), 0);
        if (com::succeeded(info.result) && site->widget()) {
            QWidget* page = site->widget();
            info.caption = page->windowTitle().toStdString();
            info.size = page->size();
            holder->setMinimumSize(page->size());
            // The tab widget takes the holder as a child, while the site in m_sites keeps the page
            // object alive. A failed site is dropped at the end of the iteration.
            m_tabs->addTab(holder.release(), page->windowTitle());
            m_sites.push_back(std::move(site));
        } else if (com::succeeded(info.result)) {
            // Creation succeeded but gave no window, so the recorded result is turned into a
            // failure and no tab is added.
            info.result = com::E_FAIL; // a page object without a window shows nothing
        }
        m_pages.push_back(std::move(info));
    }
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons->button(QDialogButtonBox::Apply)->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

PropertyFrame::~PropertyFrame()
{
    // The page objects go before the tab widget deletes their windows' holders.
    m_sites.clear();
}

} // namespace vantor::ocx
