// The record sets over the catalogue database. Each binds its output columns and then its
// parameters by name, in the order listed, and opens a dynaset by default. The stored queries they
// name live in the database; each must declare exactly the parameters its set binds.
//
// Members are named after their columns (m_CATALOGUE_NO) and parameters (m_CATNOParam). Sets whose
// SQL the owner chooses keep it in m_strSQL, which GetDefaultSQL returns; the owner sets it before
// Open and may switch it later (Close, set, Open).
#pragma once

#include "dao/recordset.h"

#include <cstdint>
#include <string>

namespace kvo {

using vantor::dao::CDaoDatabase;
using vantor::dao::CDaoFieldExchange;
using vantor::dao::CDaoRecordset;

// What every set of the catalogue shares: a dynaset, no double buffering of dirty fields, and
// the database its owner passes (the default database name is empty).
class CKVORecordset : public CDaoRecordset {
public:
    explicit CKVORecordset(CDaoDatabase* pDatabase, int fields, int params);
    std::string GetDefaultDBName() override { return {}; }
};

class CModelSet : public CKVORecordset {
public:
    explicit CModelSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return m_strSQL; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    std::string m_strSQL = "[MODEL]"; // or "[EXCH_MODELS]"
    short m_MODEL_NO = 0;
    std::string m_TYPE_OF_CAR;
    short m_FROM_MODEL_YEAR = 0;
    short m_TO_MODEL_YEAR = 0;
    short m_MODELNOParam = 0;
};

class CGroupSet : public CKVORecordset {
public:
    explicit CGroupSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return m_strSQL; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    std::string m_strSQL = "[GROUPQUERY]"; // or "[GROUPNAMEQUERY]"
    short m_GROUP_NO = 0;
    std::string m_GROUP_NAME;
    std::string m_Desc1;
    short m_CATNOParam = 0;
    short m_GRPNOParam = 0;
    short m_LANGNOParam = 0;
};

class CSectionSet : public CKVORecordset {
public:
    explicit CSectionSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return m_strSQL; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    std::string m_strSQL = "[SECTIONQUERY]"; // or "[SECTIONALLYEARS]", "[MAFQUERY]"
    short m_CATALOGUE_NO = 0;
    short m_GROUP_NO = 0;
    short m_SECTION_NO = 0;
    std::string m_IMAGE_NO;
    std::string m_Desc1;
    std::string m_HEAD_TYPE_1;
    std::string m_Desc2;
    std::string m_HEAD_TYPE_2;
    std::string m_Desc3;
    std::string m_HEAD_TYPE_3;
    std::string m_GEARBOX;
    std::string m_BODY_STYLE;
    std::string m_LHD_RHD;
    std::string m_MARKET_CODE;
    std::string m_ENGINE_TYPE;
    short m_FROM_YEAR = 0;
    short m_TO_YEAR = 0;
    std::string m_MODEL;
    short m_CATNOParam = 0;
    short m_GRPNOParam = 0;
    short m_SECTNOParam = 0;
    std::string m_MAFCODEParam;
    short m_LANGNOParam = 0;
    short m_YEARParam = 0;
};

class CSectionYearSet : public CKVORecordset {
public:
    explicit CSectionYearSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return "[SECTIONYEARQUERY]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    short m_CATALOGUE_NO = 0;
    short m_GROUP_NO = 0;
    short m_SECTION_NO = 0;
    short m_FROM_YEAR = 0;
    short m_TO_YEAR = 0;
    short m_MODEL_YEAR = 0;
    short m_CATNOParam = 0;
    short m_GRPNOParam = 0;
    short m_SECTNOParam = 0; // 0: every section of the group
};

class CSectionFootnoteSet : public CKVORecordset {
public:
    explicit CSectionFootnoteSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return "[SECTIONFOOTNOTEQUERY]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    short m_CATALOGUE_NO = 0;
    short m_GROUP_NO = 0;
    short m_SECTION_NO = 0;
    short m_SEQUENCE_NO = 0;
    short m_FOOTNOTE_NO = 0;
    short m_CATNOParam = 0;
    short m_GRPNOParam = 0;
};

class CSectionSerialNumberSet : public CKVORecordset {
public:
    explicit CSectionSerialNumberSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return "[SECTIONSERIALNUMBERQUERY]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    short m_CATALOGUE_NO = 0;
    short m_GROUP_NO = 0;
    short m_SECTION_NO = 0;
    short m_SERIAL_NUMBER_TYPE = 0;
    std::string m_SERIAL_NUMBER;
    short m_CATNOParam = 0;
    short m_GRPNOParam = 0;
};

// Part lines: the section's lines, the not-supplied lines, the new items, or (query name "[]",
// opened with a statement of the owner's) the part, description and keyword searches.
class CTextlineSet : public CKVORecordset {
public:
    explicit CTextlineSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return m_strSQL; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    std::string m_strSQL = "[TEXTLINEQUERY]"; // or "[TEXTLINENLSQUERY]", "[TEXTLINENEWITEMQUERY]", "[]"
    short m_CATALOGUE_NO = 0;
    short m_GROUP_NO = 0;
    short m_SECTION_NO = 0;
    short m_LINE_NO = 0;
    std::string m_POSITION;
    std::string m_PART_NO;
    short m_CODE_FOR_REPLACEMENT = 0;
    std::int32_t m_FUNCTION_CODE = 0;
    std::string m_QUANTITY;
    short m_DOTS = 0;
    std::string m_PartDesc;
    std::string m_SuppDesc;
    std::string m_NOTES;
    short m_REFERENCE_GROUP = 0;   // may be null: IsFieldNull
    short m_REFERENCE_SECTION = 0; // may be null
    std::string m_GEARBOX;
    std::string m_BODY_STYLE;
    std::string m_LHD_RHD;
    std::string m_MARKET_CODE;
    std::string m_ENGINE_TYPE;
    std::string m_FORMAT;
    std::string m_CHASSIS_NUMBER;
    std::string m_MARK_NEW_ARTICLE;
    std::int32_t m_UNIQUE_LINE_ID = 0;
    std::string m_EXCHPART;
    short m_EXCH_CATALOGUE_NO = 0; // null when there is no exchange part
    short m_EXCH_GROUP_NO = 0;
    short m_EXCH_SECTION_NO = 0;
    std::string m_MODEL;
    short m_CATNOParam = 0;
    short m_GRPNOParam = 0;
    short m_SECTNOParam = 0;
    short m_LANGNOParam = 0;
};

class CTextlineDescriptionSet : public CKVORecordset {
public:
    explicit CTextlineDescriptionSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return "[TEXTDESCRQUERY]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    short m_CATALOGUE_NO = 0;
    short m_GROUP_NO = 0;
    short m_SECTION_NO = 0;
    short m_LINE_NO = 0;
    short m_SUPP_LINE_NO = 0;
    std::string m_Desc1;
    short m_CATNOParam = 0;
    short m_GRPNOParam = 0;
    short m_SECTNOParam = 0;
    short m_LANGNOParam = 0;
};

class CTextlineFootnoteSet : public CKVORecordset {
public:
    explicit CTextlineFootnoteSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return "[TEXTLINEFOOTNOTEQUERY]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    short m_CATALOGUE_NO = 0;
    short m_GROUP_NO = 0;
    short m_SECTION_NO = 0;
    short m_LINE_NO = 0;
    short m_SEQUENCE_NO = 0;
    short m_FOOTNOTE_NO = 0;
    short m_CATNOParam = 0;
    short m_GRPNOParam = 0;
    short m_SECTNOParam = 0;
};

// The year conditions of a section's lines; unlike the section years they are texts.
class CTextlineYearSet : public CKVORecordset {
public:
    explicit CTextlineYearSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return "[TEXTLINEYEARQUERY]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    short m_CATALOGUE_NO = 0;
    short m_GROUP_NO = 0;
    short m_SECTION_NO = 0;
    short m_LINE_NO = 0;
    std::string m_FROM_YEAR;
    std::string m_TO_YEAR;
    std::string m_MODEL_YEAR;
    short m_CATNOParam = 0;
    short m_GRPNOParam = 0;
    short m_SECTNOParam = 0;
};

class CTextlineSerialNumberSet : public CKVORecordset {
public:
    explicit CTextlineSerialNumberSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return "[TEXTLINESERIALNUMBERQUERY]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    short m_CATALOGUE_NO = 0;
    short m_GROUP_NO = 0;
    short m_SECTION_NO = 0;
    short m_LINE_NO = 0;
    short m_SERIAL_NUMBER_TYPE = 0;
    std::string m_SERIAL_NUMBER;
    short m_CATNOParam = 0;
    short m_GRPNOParam = 0;
    short m_SECTNOParam = 0;
};

class CFootnoteSet : public CKVORecordset {
public:
    explicit CFootnoteSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return "[FOOTQUERY]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    std::string m_FOOTNOTE_TEXT;
    short m_CATNOParam = 0;
    short m_FOOTNOParam = 0;
    short m_LANGNOParam = 0;
};

class CPartnoSet : public CKVORecordset {
public:
    explicit CPartnoSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return "[PARTNOQUERY]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    std::string m_PART_NO;
    std::string m_Descr;
    std::string m_PARTNUMBERParam; // a Jet "Like" pattern
    short m_LANGNOParam = 0;
};

class CReplacementPartSet : public CKVORecordset {
public:
    explicit CReplacementPartSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return "[REPLACEQUERY]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    std::string m_PART_NO;
    std::string m_REPLACE_PART;
    std::string m_PARTNUMBERParam;
};

class COptionSet : public CKVORecordset {
public:
    explicit COptionSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return "[OPTIONQUERY]"; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    short m_OPTION_TYPE_CODE = 0;
    short m_OPTION_CODE = 0;
    std::string m_OPTION_NAME;
    std::string m_OPTION_DESCRIPTION;
    short m_OPTIONTYPECODEParam = 0; // 1 gearbox, 2 body style, 3 engine, 4 market
};

// Keywords; the owner replaces the SQL with a built statement before every open.
class CKeywordSet : public CKVORecordset {
public:
    explicit CKeywordSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override { return m_strSQL; }
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    std::string m_strSQL = "[KEYWORDQUERY]";
    std::int32_t m_DESCRIPTION_NO = 0;
    std::string m_KEYWORD;
    std::string m_Descr;
    std::int32_t m_USAGE = 0;
};

// Every part number with its equivalent (all of PARTNO).
class CEquivalentSet : public CKVORecordset {
public:
    explicit CEquivalentSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    std::string m_EQUIVALENT;
    std::string m_PART_NO;
};

// The group and section of each function code of a catalogue, ordered by function code.
class CFunctionCodeSet : public CKVORecordset {
public:
    explicit CFunctionCodeSet(CDaoDatabase* pDatabase);
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CDaoFieldExchange* pFX) override;

    // Positions the set on the row of the function code in the catalogue; without one, on the
    // first row above the code's whole hundred (within the group unless it is -1). In catalogue
    // 10 the first row above the code itself. False when nothing is found.
    bool FindFunctionCode(short catalogue, int functionCode, int group);

    short m_GROUP_NO = 0;
    short m_SECTION_NO = 0;
    std::int32_t m_FUNCTION_CODE = 0;
    short m_CATNOParam = 0;
};

} // namespace kvo
