// Module pictures: a drawing stored as a stream of picture records in a compiled module's code
// area, decoded once, when the picture is made, into sub-pictures (embedded and external metafiles
// and TIFF images, placeholders), annotations (parameter records) and hotspots. The stream's
// drawing primitives are recognised by size and skipped.
//
// The stream is outside input: it is read from a bounded span (the code area), every record's
// length is checked against the bytes left in the code area or in its extended block, call targets
// are signed 32-bit displacements that must land inside the code area, and a call chain stops
// cycles and nesting deeper than kMaxCallDepth with the "WID_PIC_14" placeholder. Names of external
// images must be single file names (sub-folders: relative components without ".."). Everything the
// picture keeps is copied: the stream need only stay readable while the constructor runs.
//
// Error codes (the first one stays): 4 an invalid opcode in the main stream, or a record that runs
// past the code area; 7 the same inside an extended block; 8 an extended header whose version is
// not 2; 9 an extended block that failed.
#pragma once

#include "viewer/picture.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantor::viewer {

inline constexpr int kErrorInvalidOpcode = 4;
inline constexpr int kErrorInvalidBlockOpcode = 7;
inline constexpr int kErrorBlockVersion = 8;
inline constexpr int kErrorBlockFailed = 9;

// Bounds that keep hostile streams from exhausting the process.
inline constexpr int kMaxCallDepth = 32;
inline constexpr int kMaxModuleDepth = 8;          // module pictures naming module pictures
inline constexpr std::size_t kMaxHotspots = 65536; // more hotspot records are stepped over
inline constexpr std::size_t kMaxAnnotations = 65536;
inline constexpr std::size_t kMaxSubPictures = 4096; // images and placeholders

class CQZM_picture : public CPicture {
public:
    // Decodes the code area (its start and size).
    explicit CQZM_picture(std::span<const std::uint8_t> code);
    // Opens a module file through the run-time library (QZM_OpenModule, with its "QzmInclude"
    // search) and decodes its code; a module that cannot be opened leaves the picture empty. The
    // rectangle is not used.
    CQZM_picture(const std::string& fileName, const gdi::Rect& rect);

    void SetParamTest(int flag) { m_paramTest = flag; }
    int GetParamTest() const { return m_paramTest; }
    // The code address the picture was decoded from (0 for none); it is not readable afterwards.
    std::intptr_t GetQZMImage() const { return m_image; }

    // Decoding (offsets in pixels). `start` null means the code area's start. DecodeQZM returns
    // the item count at the end record or -1; DecodeNTQZM (from a block's 24-byte header) 0 at the
    // block's end record or -1. Each record decoder returns the record's size, or -1 when the
    // record does not fit what is left.
    int DecodeQZM(const std::uint8_t* start, gdi::Point offset);
    int DecodeNTQZM(const std::uint8_t* header, gdi::Point offset);
    int DecodeQZP_Call(const std::uint8_t* record, gdi::Point offset);
    int DecodeQZP_Parameter(const std::uint8_t* record, gdi::Point offset);
    int DecodeQZP_EMF(const std::uint8_t* record, gdi::Point offset);
    int DecodeQZP_TIFF(const std::uint8_t* record, gdi::Point offset);
    int DecodeNT_QZP_EMF(const std::uint8_t* record, gdi::Point offset);
    int DecodeNT_QZP_TIFF(const std::uint8_t* record, gdi::Point offset);
    int decodeEmbedded(const std::uint8_t* record, gdi::Point offset, bool extended, bool tiff);
    int DecodeNT_QZP_EXTERNAL_IMAGE(const std::uint8_t* record, gdi::Point offset);
    int DecodeNT_QZP_Hotspots(const std::uint8_t* record, gdi::Point offset);

    // A parameter record (opcode 0x08 or 0x11; the span holds at least the record). The type is
    // the 16-bit value at offset 2 as a little-endian machine reads the stored bytes; -1 for other
    // records. The data is the big-endian value at offset 4; 0 for other records.
    static int ParameterType(std::span<const std::uint8_t> record);
    static int ParameterData(std::span<const std::uint8_t> record);
    // Left, top, width and height of a 0x08 record in pixels at the screen's tenths scale; all 0
    // for other records.
    static void ParameterPosition(std::span<const std::uint8_t> record, int* left, int* top, int* width, int* height);
    // With the parameter test on (1), draws the parameter's rectangle (a point grown by 1 pixel)
    // moved by (x, y) with a red pen of width 1. Returns the address after the 18-byte record.
    const std::uint8_t* DrawParameter(gdi::Dc& dc, const std::uint8_t* record, int x, int y) const;

    // Appends copies of the point annotations; of the box annotations, then those of the module
    // sub-pictures, recursively.
    void GetAnnotationObjs(std::vector<CAnnotation>& list) const;
    void GetAnnotationBoxes(std::vector<CAnnotation>& list) const;

private:
    void Decode(std::span<const std::uint8_t> code);
    void SetError(int code)
    {
        if (m_error == 0)
            m_error = code;
    }
    std::size_t Left(const std::uint8_t* p) const { return p < m_end ? std::size_t(m_end - p) : 0; }
    gdi::Rect RecordRect(double x, double y, double width, double height, gdi::Point offset) const;
    void UnionPosition(const gdi::Rect& r);
    void SpanPosition(const gdi::Rect& r);
    bool AddSubPicture(std::unique_ptr<CPicture> picture);
    void AddCallPlaceholder(int x, int y, const std::string& text);
    void AddExternalPlaceholder(const gdi::Rect& rect, const std::string& text);
    void AddExternalImage(const std::string& name, const std::string& sub, const gdi::Rect& rect);
    int DecodeEmbeddedTiff(const std::uint8_t* data, std::size_t length, const gdi::Rect& rect, bool alwaysPalette);

    std::span<const std::uint8_t> m_code; // the code area, while decoding
    const std::uint8_t* m_end = nullptr;  // the end of what the current records may use
    std::vector<const std::uint8_t*> m_callChain;
    int m_paramTest = 0;
};

} // namespace vantor::viewer
