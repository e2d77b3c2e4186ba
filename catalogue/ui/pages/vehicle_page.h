// The vehicle page: the user chooses a model, a model year and, for the few years the catalogue
// splits, a year variant, or types the last eight characters of a chassis number, which the page
// decodes into a model and a year. Apply hands the vehicle to the document and the database
// manager, tells the other pages and moves on to the content page. The page also resolves the
// model and year fields of part locations and go-to requests, offers to save a pick list before
// the vehicle changes, and shows the model information of the user's language.
#pragma once

#include "framework/data_exchange.h"
#include "pages/parts_pages.h"

#include "core/catalogue_database.h"
#include "core/records.h"
#include "gdi/metafile/metafile.h"

#include <QPicture>
#include <QPointer>
#include <QTextDocument>

#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QListWidget;
class QTextEdit;

namespace kvo {
class CKVONote;
class CKVOTextline;
} // namespace kvo

namespace kvo::ui {

class CPartsPageVehicle : public CKVOPage {
    Q_OBJECT
public:
    CPartsPageVehicle();
    ~CPartsPageVehicle() override;

    void SetContext(CPartsDoc* document, CCatalogueDatabase* catalogue, CNotesDatabase* notes) override;
    // The running edition's settings key (under HKEY_LOCAL_MACHINE), whose "Language" picks the
    // model information while the page has no document yet; the first edition's by default.
    void SetSettingsKey(std::string key) { m_settingsKey = std::move(key); }
    bool CanPrint() const override;
    int GetItemType() const override { return 0; }

    // Offers to save a pick list that is not empty (question 1360 when closing, else 1356); false
    // when the user wanted it saved and the saving did not happen (a close then stops).
    virtual bool AskSavePickList(bool closing);
    // Set while the page's selection is changed on the program's behalf: no question is asked.
    void SetChangeConfirmed(bool confirmed) { m_changeConfirmed = confirmed; }
    bool IsChangeConfirmed() const { return m_changeConfirmed; }
    // The model and year fields of a part location: 0 resolved, 1 nothing to do here (no model
    // and year fields), 3 the model or year is not in the lists.
    virtual int SelectByPartLocation(const std::string& location);
    // Applies a vehicle by model name and model year (the chassis-number dialog): the entry of the
    // vehicle list that FindModelEntry finds for them, with that year, in vehicle mode. False, and
    // nothing changed, when no entry lists it.
    virtual bool SelectVehicle(const std::string& modelName, int modelYear);
    // The chassis-number text of the page (the suite's hand-over leaves the last 8 characters of
    // a longer chassis number here); setting it decodes nothing, and another model or year chosen
    // on the page afterwards empties it.
    virtual void SetChassisNumberText(const std::string& text);
    virtual std::string ChassisNumberText() const { return m_chassis; }
    // The document's chassis number changed for the vehicle it holds (a stored vehicle recalled, a
    // go-to that reset it, the chassis-number dialog): the field takes it, its last eight
    // characters, while the lists show that vehicle, so that Apply stores it with it. A choice that
    // runs ahead of the document keeps the number typed for it.
    void ShowDocumentChassisNumber();

    // Writes the selected vehicle into the document; false without a database manager, without
    // a model in vehicle mode, or with the variant list shown and no variant chosen.
    bool PublishSelection();
    // The model information "ModelInfo_<language code>.rtf" of the program folder into the rich edit.
    void LoadModelInformation();

    // The handlers, as the user's actions run them.
    void OnSelchangeModel();
    void OnSelchangeYear();
    void OnSelchangeVariant();
    void OnVehicleKind();
    void OnChassisNumberChanged();
    void OnApply();
    void OnDblclkModel();
    void OnDblclkYear();
    void OnDblclkVariant();

    bool IsExchangeMode() const { return m_exchange; }
    // The model whose years are listed, -1 when none.
    short GetListedModel() const { return m_listedModel; }
    // The model number of the selected model entry, -1 when none is selected.
    short GetSelectedModelNumber() const;
    QListWidget* ModelList() const;
    QListWidget* YearList() const;
    QListWidget* VariantList() const;
    // The rich edit of the model information, holding the text it shows.
    QTextEdit* ModelInformation() const;
    // Where the picture "colcmyk.emf" is drawn.
    QRect PictureRect() const { return m_pictureRect; }

protected:
    void OnInitPage() override;
    long onQuerySiblings(int code, const QueryArg& arg) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetExchangeMode(bool exchange);
    void RefillModelList();
    void ClearModelList();
    void ClearYearList();
    void ClearVariantList();
    void FillYearList();
    // The years the model lists: its first to its last, or to the program's start year while the
    // model is still built.
    std::vector<int> YearsOf(const CModelRecord& record) const;
    // The models the list holds in a mode, as the catalogue gives them: its exchange-part models in
    // exchange mode and in the second edition, else its vehicle models without the exchange-part
    // catalogue. Chassis numbers and the chassis-number dialog choose among the vehicle models
    // whatever the page shows.
    std::vector<CModelRecord> ModelsOfMode(bool exchange) const;
    // The years of the selected model into the year list; false when no model is selected.
    bool ListYearsOfSelectedModel();
    void OnYearChosen();
    void ShowVariants();
    bool FillVariantList();
    bool ConfirmSelectionChange();
    // Before a vehicle change: the chassis-number question, then the offer to save the pick
    // list; false leaves the applied vehicle and the list as they are.
    bool AskResetVehicle();
    // How the user answered for a pick list that is not empty: saved, not saved, or kept together
    // with the vehicle (Cancel, or a Save As that did not happen).
    enum class PickListChoice { NotAsked, Saved, NotSaved, Keep };
    PickListChoice OfferToSavePickList();
    // The year the document took at its start (the last year of a model still built); 0 without one.
    int CurrentYear() const;
    // The row of the model list that shows the model; -1 when none does.
    int RowOfModel(const CModelRecord& model) const;
    // Selects the year list's entry of the year, by its number; -1 when the list has none.
    int SelectYearEntry(int year);
    // The rows the three lists had selected (-1 none).
    struct ShownRows {
        int model = -1, year = -1, variant = -1;
    };
    // The exchange-part models again, with the rows selected that the page showed before it turned
    // to the vehicles for a chassis number the user then did not take.
    void ShowExchangeListsAgain(const ShownRows& rows);
    // The model and year of a part line's or a note's section; false when the vehicle stayed.
    void GoToSectionOf(short catalogue, short group, short section);
    void LoadModelInformation(const std::string& languageCode);
    // Gives the edit the model information read while it was hidden.
    void ShowPendingModelInformation() const;
    void EnableApply(bool enable);
    void SetChassisEdit(const std::string& text);
    void ShowRadioGroup(bool show);
    void SetContextItem(const std::string& item, const std::string& value);
    void RemoveContextItems(std::initializer_list<const char*> items);
    const CModelRecord* SelectedModel() const;
    // Whether the lists show the document's vehicle: its kind, model and year.
    bool ShowsDocumentVehicle() const;
    QAbstractButton* Button(int id) const;

    std::unique_ptr<DataExchange> m_dx;
    std::vector<CModelRecord> m_models;
    std::vector<std::unique_ptr<CYearVariantRecord>> m_variants;

    std::string m_modelText, m_yearText, m_variantText, m_chassis;
    int m_modelIndex = -1, m_yearIndex = -1, m_variantIndex = -1;
    int m_kind = 0; // the checked radio: 0 vehicles, 1 exchange parts
    bool m_exchange = false;
    bool m_previousModeSet = false, m_previousMode = false;
    bool m_changeConfirmed = true;
    bool m_modelInfoPending = true;
    // The model information read while the edit was hidden, a child of the edit until it is shown:
    // a hidden edit lays out what it is given at once, at a size it will not keep, and again when
    // it first shows.
    mutable QPointer<QTextDocument> m_hiddenModelInfo;
    std::string m_settingsKey;
    int m_decodedModel = -1, m_decodedYear = -1;
    short m_listedModel = -1;
    QRect m_applyRect;
    QRect m_pictureRect;
    // The colour sample from the program folder, read at the first paint (none when it is missing).
    vantor::gdi::Metafile m_colourSample;
    bool m_colourSampleRead = false;
};

} // namespace kvo::ui
