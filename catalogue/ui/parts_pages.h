// The six pages of the catalogue's sheet, in tab order. Each shows its template with the default
// button; the behaviour of each page (its lists, its answers to the queries and the forwarded
// commands) is built in the page's own files, which replace the class here.
#pragma once

#include "kvo_page.h"

namespace kvo::ui {

// Template ids of the pages.
inline constexpr int kVehiclePageTemplate = 1011, kContentPageTemplate = 1012, kIllustrationPageTemplate = 1013,
                     kPickListPageTemplate = 1014, kSearchPageTemplate = 1015, kAdminPageTemplate = 1019;

class CPartsPageVehicle : public CKVOPage {
    Q_OBJECT
public:
    CPartsPageVehicle() : CKVOPage(kVehiclePageTemplate) {}
    // Offers to save a pick list that is not empty (closing: the program ends afterwards);
    // false when the user wanted it saved and the saving did not happen (a close then stops).
    // This page asks nothing yet.
    virtual bool AskSavePickList(bool /*closing*/) { return true; }
    // Set while the main frame restores a remembered place: no question is asked.
    void SetChangeConfirmed(bool confirmed) { m_changeConfirmed = confirmed; }
    bool IsChangeConfirmed() const { return m_changeConfirmed; }

private:
    bool m_changeConfirmed = false;
};

class CPartsPageContent : public CKVOPage {
    Q_OBJECT
public:
    CPartsPageContent() : CKVOPage(kContentPageTemplate) {}
};

class CPartsPageIllustration : public CKVOPage {
    Q_OBJECT
public:
    CPartsPageIllustration() : CKVOPage(kIllustrationPageTemplate) {}
};

class CPartsPagePickList : public CKVOPage {
    Q_OBJECT
public:
    CPartsPagePickList() : CKVOPage(kPickListPageTemplate) {}
};

class CPartsPageSearch : public CKVOPage {
    Q_OBJECT
public:
    CPartsPageSearch() : CKVOPage(kSearchPageTemplate) {}
};

class CPartsPageAdmin : public CKVOPage {
    Q_OBJECT
public:
    CPartsPageAdmin() : CKVOPage(kAdminPageTemplate) {}
};

} // namespace kvo::ui
