// Loading a picture file as an enhanced metafile: " EMF" at byte 40 opens as an enhanced metafile, the
// placeable key 0x9AC6CDD7 at byte 0 converts the Windows metafile at byte 22, anything else is read
// as a plain Windows metafile and converted.
#pragma once

#include "gdi/metafile/metafile.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vantor::gdi {

enum class MetafileKind { None, Emf, Wmf };

// Why a load failed, one value per message of LoadMetaFileAsEnh.
enum class LoadFailure {
    None,
    Open,       // the file cannot be opened
    Map,        // no mapping (an empty or too large file)
    View,       // no view of the mapping
    Placeable,  // the placeable file's metafile does not convert
    WmfOpen,    // no Windows metafile header
    WmfSize,    // the header's size is smaller than the header
    WmfMemory,  // the header's size is beyond what is allocated for a metafile
    WmfBits,    // the header's size is beyond the file's end
    NotEmf,     // " EMF" at byte 40 but no enhanced metafile: no message
    WmfConvert, // a plain metafile that does not convert: no message
};

struct LoadedMetafile {
    Metafile metafile;
    MetafileKind kind = MetafileKind::None;
    LoadFailure failure = LoadFailure::None;
    long systemError = 0;                    // errno of an open, map or view failure
    std::size_t sourceRecords = 0;           // records of the file itself (EMF or WMF)
    std::map<std::uint16_t, int> wmfSkipped; // WMF functions the conversion left out
};

// Loads without any message (for tools and tests); `path` is a path from data or a native path.
LoadedMetafile loadMetafileFile(std::string_view path);

// The message LoadMetaFileAsEnh shows for a failure, built with fixed formats ("" for none).
std::string loadFailureText(const LoadedMetafile& loaded);

// LoadMetaFileAsEnh: the metafile, or none after a message box titled "ERROR!" (no box for a file
// with " EMF" at byte 40 that is no enhanced metafile).
Metafile LoadMetaFileAsEnh(std::string_view path);

// The bound on a Windows metafile's size (bytes) that the loader allocates.
constexpr std::uint64_t kMaxWmfBytes = 256ull * 1024 * 1024;

} // namespace vantor::gdi
