// The chassis-number dialog (template 1017): the user types the chassis number (the last eight
// characters of the VIN) and optionally the first nine, lets the hosted decoder (control 1217)
// decode it, checks the vehicle filters the decoding proposes and confirms with OK, which writes
// the chassis number and the filters to the document and the catalogue's vehicle filter and, when
// the decoding named another vehicle, applies that vehicle through the vehicle page.
#pragma once

#include "frame/vin_ctrl.h"
#include "framework/template_dialog.h"

#include "core/records.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kvo {
class CPartsDoc;
class CCatalogueDatabase;
} // namespace kvo

namespace kvo::ui {

class CVinDecodeDlg : public TemplateDialog {
    Q_OBJECT
public:
    CVinDecodeDlg(CPartsDoc* doc, CCatalogueDatabase* database, QWidget* parent = nullptr);

    // The main frame's vehicle-filter switch, and the vehicle page's SelectVehicle.
    void SetVehicleFilterSwitch(std::function<void(bool on)> filterSwitch) { m_filterSwitch = std::move(filterSwitch); }
    void SetVehicleSelector(std::function<void(const std::string& model, int year)> selector)
    {
        m_selectVehicle = std::move(selector);
    }

    // What the decoding found (tests look at them): the model name (the entry of the model list it
    // names, else the name the refusal gives) and year, and the entry's name, empty when the
    // number names no vehicle of the list.
    bool IsDecoded() const { return m_decoded; }
    const std::string& DecodedModelName() const { return m_decodedModel; }
    int DecodedModelYear() const { return m_decodedYear; }
    const std::string& DecodedVehicle() const { return m_vehicleEntry; }
    std::int32_t BodyStyleCode() const { return m_bodyStyles; }

    // The decoder's database: "Vin Path" + "VIN.MDB", or the file beside the program when that
    // one does not exist.
    static std::string DecoderDatabasePath();

    // Decode (button 1218; also at the start when the document has a chassis number).
    void OnDecode();

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    void readControls();
    void showMembers();
    void UpdateDecodeButton();
    void SetDecoded(bool decoded);
    void ClearDecodedValues();
    void ClearVin();
    void OnPrefixChanged();
    void OnChassisChanged();
    void OnEngineChanged();
    // Leaves nothing decoded: no vehicle for OK to apply.
    void ForgetDecoding();
    // The models a decoded number may name: the vehicle page's list in vehicle mode, whatever the
    // page shows.
    std::vector<CModelRecord> Vehicles() const;
    // The year the document took at its start, up to which a model still built lists its years.
    int CurrentYear() const;
    // The vehicle of a chassis number the decoder knows, as the vehicle page decodes it.
    void FindChassisVehicle();
    // The vehicle of the decoder's model and year of a full VIN.
    void FindFullVinVehicle();
    void addRow(const std::string& name, const std::string& code, const std::string& value);

    CPartsDoc* m_doc;
    CCatalogueDatabase* m_database;
    CVinCtrl m_decoder;
    std::function<void(bool)> m_filterSwitch;
    std::function<void(const std::string&, int)> m_selectVehicle;

    std::string m_prefix, m_chassis;
    int m_filterChoice = 0; // 0 filter on, 1 off
    std::string m_engineText, m_gearboxText, m_trim;
    std::int32_t m_bodyStyles = 0;
    std::string m_decodedModel;
    int m_decodedYear = 0;
    bool m_decoded = false;
    // The model list's entry of the decoded vehicle; when empty after a decoding, OK refuses it
    // with the model name and year the refusal names (no name: the number names no model).
    std::string m_vehicleEntry;
    std::string m_refusedModel;
    std::vector<std::string> m_engineDescriptions;
};

} // namespace kvo::ui
