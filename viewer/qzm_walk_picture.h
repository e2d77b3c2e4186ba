// The module picture of the lumendax build: it keeps the picture record stream and walks it again
// whenever it needs something (its size when made, its drawing at every paint, its hotspots once,
// its annotation boxes on request), instead of decoding it into objects once as CQZM_picture does.
// The walks step over records by their own sizes: start 2 bytes, call 10, parameter 18, end 1,
// drawing primitives 4 each, embedded images 13 + the data length, extended-block header 24, block
// end 8, block images 24 + the data length, hotspots 104 + the length at offset 100.
//
// The stream is outside input: the picture keeps its own copy of the code area (so paints after the
// module is closed read nothing freed), every record is checked against the bytes left in the code
// area, and calls keep a chain that stops cycles and nesting deeper than kMaxCallDepth. Each walk
// sets its error code once (the first one stays) and stops:
//   4 size walk: unknown opcode;  5 annotation walk: unknown opcode;
//   6 draw, extended draw and hotspot walks: unknown opcode;  7 extended size walk: unknown opcode;
//   8 any walk: an extended-block header whose version is not 2;
//   13/14 size, 15/16 draw, 17/18 extended size, 19/20 extended draw: a call target that is not
//   valid (none, or fewer than 10 bytes readable at it) / a call of the stream's own start (or a
//   cycle, or nesting too deep).
// A record that runs past the code area counts as an unknown opcode of its walk.
#pragma once

#include "viewer/picture.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vantor::viewer {

// Where a walk stands in the record stream (see recordSize in the source).
enum class RecordLevel { Stream, Block, Flat };

class CQZMWalkPicture : public CPicture {
public:
    // Scale from the screen (tenths of a millimetre per pixel), or the given stream units per pixel.
    explicit CQZMWalkPicture(std::span<const std::uint8_t> code);
    CQZMWalkPicture(std::span<const std::uint8_t> code, float scale);

    // Without a stream, "?" at (0, 0); otherwise the draw walk into the destination, then the
    // hotspots.
    void Paint(gdi::Dc& dc, const gdi::Rect& destination, const gdi::Rect& source) override;
    // The stream's address (0 without one).
    std::intptr_t GetQZMImage() const { return m_image; }

    // The walks, from a stream address inside the code area. GetNTPictureRect and DisplayNTPicture
    // are part of the walker's interface with no caller here yet: the walks reach a block header
    // through their private forms, which carry the chain of calls.
    gdi::Rect ImageSize(const std::uint8_t* stream);
    int GetNTPictureRect(const std::uint8_t* header, gdi::Rect* rect);
    void LoadDisplayImage(gdi::Dc& dc, const std::uint8_t* stream, const gdi::Rect& destination, int offsetX,
                          int offsetY);
    int DisplayNTPicture(gdi::Dc& dc, const std::uint8_t* header, const gdi::Rect& destination, int offsetX,
                         int offsetY);
    void InitialiseHotSpots(const std::uint8_t* stream);
    // Appends an annotation for every parameter box (width or height not 0) of the picture's stream.
    void GetAnnotationObjs(std::vector<CAnnotation>& list);

    // An external image's file: "<current folder>\name", then each entry of "Image Paths" (local
    // machine) followed by "\name", then "<current folder>\folder\name"; the first that exists, else
    // empty.
    static std::string LoacteImageFile(const std::string& name, const std::string& folder);
    // "Image Paths" of "Software\Vantor\WidgetSet" under the local machine, or empty.
    static std::string GetRegImagePath();

    // Each TIFF message box is queued once per picture: the walks run inside paints.
    int reportedTiffMessages() const { return m_tiffMessages; }

private:
    struct Chain;
    // The size of the record at p (n bytes left) for a walk at `level`; 0 after setting the walk's
    // error: `misfit` for a record with no place there or past the bytes, 8 for an extended block
    // header of another version than 2.
    std::size_t step(const std::uint8_t* p, std::size_t n, RecordLevel level, int misfit);
    // The loop of every walk but the annotation one: each record goes to `visit` once step (at
    // `level`, with `misfit`) has sized it. A stream walk runs to the end record (true there); a block
    // walk runs through the records of the block with that header (0 there); either stops when the
    // chain does (false, -1).
    template <class Visit>
    bool walkStream(const std::uint8_t* stream, RecordLevel level, int misfit, Chain& chain, Visit&& visit);
    template <class Visit>
    int walkBlock(const std::uint8_t* header, int misfit, Chain& chain, Visit&& visit);
    template <class Visit>
    bool walkRecords(const std::uint8_t* p, const std::uint8_t* blockEnd, RecordLevel level, int misfit, Chain& chain,
                     Visit&& visit);
    // A call record of `stream`: its target goes to `enter` with `stream` on the chain; a target that
    // callTarget refuses (setting `invalid` or `self`) stops the chain instead.
    template <class Enter>
    void enterCall(const std::uint8_t* record, const std::uint8_t* stream, Chain& chain, int invalid, int self,
                   Enter&& enter);
    gdi::Rect imageSize(const std::uint8_t* stream, Chain& chain);
    int ntPictureRect(const std::uint8_t* header, gdi::Rect* rect, Chain& chain);
    void displayImage(gdi::Dc& dc, const std::uint8_t* stream, const gdi::Rect& destination, gdi::Point offset,
                      Chain& chain);
    int displayNT(gdi::Dc& dc, const std::uint8_t* header, const gdi::Rect& destination, gdi::Point offset,
                  Chain& chain);
    // The call's target, or null after setting `invalid` or `self`.
    const std::uint8_t* callTarget(const std::uint8_t* record, const std::uint8_t* stream, const Chain& chain,
                                   int invalid, int self);
    void SetError(int code)
    {
        if (m_error == 0)
            m_error = code;
    }
    std::size_t left(const std::uint8_t* p) const;
    int sx(double c) const;
    int sy(double c) const;
    gdi::Rect box(double x, double y, double width, double height) const;
    void drawImageRecord(gdi::Dc& dc, const std::uint8_t* record, const gdi::Rect& destination, gdi::Point offset);
    void drawEmf(gdi::Dc& dc, std::span<const std::uint8_t> data, const gdi::Rect& target);
    void drawTiff(gdi::Dc& dc, std::span<const std::uint8_t> data, const gdi::Rect& target);
    void drawExternal(gdi::Dc& dc, const std::uint8_t* record, std::size_t length, const gdi::Rect& target);
    void tiffMessage(int which, const char* text);

    std::shared_ptr<const std::vector<std::uint8_t>> m_code;
    int m_tiffMessages = 0; // bit 1: allocation, bit 2: decompression
};

} // namespace vantor::viewer
