// The drive/market dialog (template 1016), which changes the drive and market filters for the
// running program only.
#pragma once

#include "framework/template_dialog.h"

namespace kvo {
class CPartsDoc;
class CCatalogueDatabase;
} // namespace kvo

namespace kvo::ui {

class CDriveMarketDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit CDriveMarketDlg(QWidget* parent = nullptr);
    void SetDocument(CPartsDoc* doc, CCatalogueDatabase* database);

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    CPartsDoc* m_doc = nullptr;
    CCatalogueDatabase* m_database = nullptr;
};

} // namespace kvo::ui
